// The hazards and props: swinging hammers, the animation-event relay, the windmill, the resettable
// obstacle, the twinkling star, the cheering character and its sounds.
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>
#include <map>
#include <set>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "game/audio/audio_manager.h"
#include "game/frame/msg_mng.h"
#include "game/gameplay/effects/effect_manager.h"
#include "game/gameplay/hazards/feng_che.h"
#include "game/gameplay/hazards/kiss_cry.h"
#include "game/gameplay/hazards/npc_anima.h"
#include "game/gameplay/hazards/npc_yao_bai_chui.h"
#include "game/gameplay/hazards/the_obs.h"
#include "game/gameplay/hazards/the_star.h"
#include "game/gameplay/hazards/zhen_send_event.h"
#include "road_fixture.h"

namespace td::test {
namespace {

// A template that fails to load records a non-fatal failure and gives nullptr, because ASSERT
// cannot be used in a function that returns a value.
GameObject* FromTemplate(const std::string& path) {
    auto tmpl = AssetDatabase::Load<TemplateAsset>(path);
    EXPECT_TRUE(tmpl) << path;
    return tmpl ? World::Current().Instantiate(tmpl->root()) : nullptr;
}

class Hazards : public RoadTest {
  protected:
    // GoogleTest builds a new fixture for each test, so the hub is started afresh before each test
    // body runs.
    Hazards() { StartHub(); }
};

TEST_F(Hazards, HammersStartSwingingOneAfterAnother) {
    GameObject* group = GameObject::Create("Hammers");
    std::vector<Animator*> hammers;
    for (int i = 0; i < 3; ++i) {
        GameObject* h = FromTemplate("Bundles/Prefab/Elements/Hammer");
        h->transform()->SetParent(group->transform(), false);
        hammers.push_back(h->GetComponent<Animator>());
    }
    GameObject::Create("Sign", group->transform());  // a child without an animator is passed over
    // Added last, so the three hammers and the sign are already children when the group component
    // first runs.
    group->AddComponent<NpcYaoBaiChui>();
    Frames(1);  // the first frame of the group
    // The expected start times are measured from the clock after the group's first frame, not from
    // the creation of the objects.
    const double first = Time::timeAsDouble();
    // -1 means "not seen swinging yet"; it lets the loop keep the first sighting and lets a hammer
    // that never starts fail the check below.
    std::vector<double> started(3, -1);
    for (int f = 0; f < 40; ++f) {
        // The states are read before the frame is stepped, so a hammer already swinging at this
        // point is recorded with an offset of 0 and fails the lower bound.
        for (size_t i = 0; i < 3; ++i)
            if (started[i] < 0 && hammers[i]->GetCurrentStateInfo().IsName("YaoBaiChui"))
                started[i] = Time::timeAsDouble();
        Frames(1);
    }
    const double expected[] = {0.05, 0.15, 0.25};
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_GE(started[i], 0) << "hammer " << i << " never started";
        // Each start lands on the first frame at or after its time.
        EXPECT_GE(started[i] - first, expected[i] - 1e-6) << i;
        // Together with the line above this leaves a window one frame wide: hammer 1 has to start
        // between 0.15 and 0.15 + kFrame after the first frame. The 1e-6 absorbs rounding in the
        // summed clock.
        EXPECT_LT(started[i] - first, expected[i] + kFrame + 1e-6) << i;
    }
}

TEST_F(Hazards, AHammerSlamPlaysTheSmashWhereTheHeadLands) {
    GameObject* h = FromTemplate("Bundles/Prefab/Elements/Hammer");
    h->transform()->SetPosition({-1.9f, 1.08f, 30});
    auto* animator = h->GetComponent<Animator>();
    animator->Play("YaoBaiChui");
    const auto& info = animator->GetCurrentStateInfo();
    // RunUntilTime takes a clock reading, not a duration, so the later call with 0.7 of the length
    // carries on from here instead of adding to it. The two stops bracket the slam between half
    // and seven tenths of the clip.
    RunUntilTime(info.length * 0.5);
    // The list may be null when no such effect has been played, so both null and empty count as
    // "nothing yet". It is fetched again after the second run for the same reason.
    const auto* list = Globals::Instance().effectMng()->EffectsOf(ZhenSendEvent::kHammerEffect);
    EXPECT_TRUE(!list || list->empty()) << "not before the head comes down";
    RunUntilTime(info.length * 0.7);
    list = Globals::Instance().effectMng()->EffectsOf(ZhenSendEvent::kHammerEffect);
    ASSERT_TRUE(list && list->size() == 1);
    const glm::vec3 at = (*list)[0]->EffectObj()->transform()->position();
    // The hammer's root is at x -1.9 and y 1.08, yet the effect is expected at x 0 and y 0: just
    // the z of 30 is shared with the hammer.
    EXPECT_TRUE(glm::all(glm::epsilonEqual(at, glm::vec3(0, 0, 30), 1e-4f)))
        << at.x << " " << at.y << " " << at.z;
    // The head is near the road then.
    GameObject* head = h->FindChild("Pivot/Head");
    // Below the root's own height of 1.08, so the head really has swung down at the moment the
    // effect appears.
    EXPECT_LT(head->transform()->position().y, 0.8f);
    EXPECT_EQ(head->layer(), 15);
}

TEST_F(Hazards, TheRelaySendsWhatTheAnimationEventsName) {
    std::map<int, std::vector<int>> got;  // message type -> its int argument (or -1)
    GameObject* listener = GameObject::Create("Listener");
    // A message without arguments is stored as -1, which keeps it apart from one that carries the
    // argument 0.
    auto record = [&](Msg& m) { got[m.MsgType].push_back(m.Args->empty() ? -1 : m.GetParam<int>(0)); };
    for (MsgTypeEnum t : {MsgTypeEnum::PlayNumberAnimator, MsgTypeEnum::PlayNumberTiaoShiAnimator,
                          MsgTypeEnum::PlayZhuanTiaoShiAnimator})
        MsgMng::AddListener(t, MsgHandler::Lambda(listener, record));
    // The relay sits on a different object from the listener, so what arrives has travelled
    // through MsgMng.
    GameObject* body = GameObject::Create("NumBody");
    auto* relay = body->AddComponent<ZhenSendEvent>();
    for (const char* m : {"PlayNumberAnimator", "PlayNumberTiaoShiAnimator", "PlayZhuanTiaoShiAnimator"})
        EXPECT_TRUE(relay->InvokeEventMethod(m, EventArg{})) << m;
    // An event name the relay does not know is answered with false and is not an error in itself.
    EXPECT_FALSE(relay->InvokeEventMethod("NoSuchMethod", EventArg{}));
    // Comparing whole vectors checks the count as well as the value: a message sent twice would
    // give {-1, -1} and fail.
    EXPECT_EQ(got[int(MsgTypeEnum::PlayNumberAnimator)], std::vector<int>{-1});
    EXPECT_EQ(got[int(MsgTypeEnum::PlayNumberTiaoShiAnimator)], std::vector<int>{0});
    EXPECT_EQ(got[int(MsgTypeEnum::PlayZhuanTiaoShiAnimator)], std::vector<int>{-1});
}

TEST_F(Hazards, TheWindmillKeepsTurningAboutItsOwnVerticalAxis) {
    GameObject* w = FromTemplate("Bundles/Prefab/Elements/Windmill");
    auto* mill = w->GetComponent<FengChe>();
    // The spin is looked at after one frame, once the component has had its chance to start it.
    Frames(1);
    ASSERT_TRUE(mill->spin().IsActive());
    float last = w->transform()->localEulerAngles().y, total = 0;
    for (int i = 0; i < 180; ++i) {
        Frames(1);
        const glm::vec3 e = w->transform()->localEulerAngles();
        // Folds the angle into the range around zero before comparing: 359.995 becomes -0.005 and
        // passes, where a direct comparison with 0 would fail.
        EXPECT_NEAR(std::fmod(e.x + 180, 360) - 180, 0, 1e-2f);
        EXPECT_NEAR(std::fmod(e.z + 180, 360) - 180, 0, 1e-2f);
        // Adding 360 before the remainder keeps the step right across the wrap: from 359 to 0.5
        // gives 0.5 - 359 + 360 = 1.5 degrees. A mill turning backwards would show up as a step
        // near 360 and break the upper bound.
        float step = std::fmod(e.y - last + 360, 360);
        last = e.y;
        total += step;
        EXPECT_GT(step, 0.4f) << "frame " << i;
        EXPECT_LT(step, 2.0f) << "frame " << i;
    }
    // Stricter than the per-frame floor: 180 steps of 0.4 make just 72 degrees, so the average has
    // to be above about 0.56 a frame.
    EXPECT_GT(total, 100) << "more than a quarter turn in three seconds";
    EXPECT_TRUE(mill->spin().IsActive());
}

TEST_F(Hazards, AResettableObstacleComesBackAsItWasCreated) {
    GameObject* go = GameObject::Create("Barrel");
    go->transform()->SetPosition({0.5f, 0, 14});
    go->transform()->SetEulerAngles({0, 30, 0});
    auto* trigger = go->AddComponent<BoxCollider>();
    trigger->isTrigger = true;
    auto* cloth = go->AddComponent<BoxCollider>();
    GameObject* bucket = GameObject::Create("Bucket", go->transform());
    auto* obs = go->AddComponent<TheObs>();
    obs->ObsTrigger = Ref<Collider>(trigger);
    obs->clothCollider = Ref<BoxCollider>(cloth);
    obs->bucket = Ref<GameObject>(bucket);
    // The pose set above must be in place before this frame, since it is the one the reset is
    // expected to bring back.
    Frames(1);

    // Each watched value is now pushed away from its reset state: another pose, the trigger off,
    // the cloth collider on and the bucket showing.
    go->transform()->SetPosition({3, 1, 2});
    go->transform()->SetEulerAngles({10, 80, 0});
    trigger->SetEnabled(false);
    cloth->SetEnabled(true);
    bucket->SetActive(true);
    go->SetActive(false);
    // No frame is stepped between this and the checks, so the reset has to be complete when the
    // off-and-on switch returns.
    go->SetActive(true);
    EXPECT_TRUE(glm::all(glm::epsilonEqual(go->transform()->position(), glm::vec3(0.5f, 0, 14), 1e-4f)));
    EXPECT_NEAR(go->transform()->eulerAngles().y, 30, 1e-3f);
    EXPECT_NEAR(go->transform()->eulerAngles().x, 0, 1e-3f);
    EXPECT_TRUE(trigger->enabled());
    EXPECT_FALSE(cloth->enabled());
    EXPECT_FALSE(bucket->activeSelf());
    // Without the optional parts it still resets.
    obs->clothCollider.Reset();
    obs->bucket.Reset();
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_TRUE(trigger->enabled());
}

TEST_F(Hazards, AStarTwinklesAfterARandomWaitEveryTimeItIsShown) {
    GameObject* star = FromTemplate("Bundles/Prefab/Elements/Star");
    auto* anim = star->GetComponent<Animation>();
    ASSERT_NE(anim, nullptr);
    ASSERT_EQ(star->GetComponent<TheStar>()->anima.Get(), anim);
    std::set<int> waits;  // in frames
    for (int round = 0; round < 6; ++round) {
        // Stopping first matters: a clip still playing from the last round would end the wait loop
        // at 0 frames.
        anim->Stop();
        star->SetActive(false);
        star->SetActive(true);
        const double shown = Time::timeAsDouble();
        int frames = 0;
        // The cap of 200 frames turns a star that never twinkles into a failure instead of an
        // endless loop.
        while (!anim->IsPlaying(TheStar::kClip) && frames < 200) {
            Frames(1);
            ++frames;
        }
        ASSERT_TRUE(anim->IsPlaying(TheStar::kClip)) << "round " << round;
        // The clip is noticed at frame boundaries, so the measured wait may exceed the longest
        // delay by up to one frame.
        EXPECT_LE(Time::timeAsDouble() - shown, TheStar::kMaxDelay + kFrame + 1e-6);
        waits.insert(frames);
    }
    // Waits are compared in whole frames, so close draws can coincide; two different values among
    // six rounds are enough.
    EXPECT_GT(waits.size(), 1u) << "the wait is drawn anew each time";
    // Hidden during its wait, it does not play.
    anim->Stop();
    star->SetActive(false);
    star->SetActive(true);
    // Hidden again with no frame in between, so the star goes away right at the start of its wait.
    star->SetActive(false);
    RunUntilTime(Time::timeAsDouble() + 2.5);
    EXPECT_FALSE(anim->isPlaying());
}

TEST_F(Hazards, ACharacterPlaysOneOfItsFourReactions) {
    GameObject* c = FromTemplate("Bundles/Prefab/Elements/Character");
    auto* animator = c->GetComponent<Animator>();
    std::set<std::string> seen;
    // Forty draws make a missed reaction very unlikely: with four equal chances, one given state
    // stays unseen with probability 0.75^40, about 0.00001.
    for (int i = 0; i < 40; ++i) {
        // Hiding and showing the character is what makes it draw again; the frame after it lets
        // the animator enter the chosen state.
        c->SetActive(false);
        c->SetActive(true);
        Frames(1);
        const std::string state = animator->GetCurrentStateInfo().name;
        EXPECT_TRUE(state == "fail_1" || state == "fail_2" || state == "victory_1" || state == "victory_2")
            << state;
        seen.insert(state);
    }
    EXPECT_EQ(seen.size(), 4u);
}

class Sounds : public RoadTest {
  protected:
    Sounds() : RoadTest(true) {
        // The silent backend goes in before the hub starts, so the hub's audio is built on it. The
        // cache is emptied here and again in the destructor, so nothing cached crosses from one
        // test to another.
        AudioMixer::Install(std::make_unique<SilentAudioBackend>());
        AudioManager::ResetCacheForTests();
        StartHub();
    }
    ~Sounds() override { AudioManager::ResetCacheForTests(); }
    // Looks for the clip assigned to an effect channel, not for whether it is still sounding.
    // Channels without a source or a clip are passed over.
    static bool Played(const std::string& name) {
        AudioManager* audio = Globals::Instance().audioManager();
        for (int i = 0; i < AudioManager::EffectChannels; ++i)
            if (AudioSource* s = audio->efSource(i); s && s->clip() && s->clip()->path == "Sound/" + name)
                return true;
        return false;
    }
};

TEST_F(Sounds, ACharactersSoundsFollowThePlayersSwitch) {
    ASSERT_NE(Globals::Instance().audioManager(), nullptr);
    GameObject* c = GameObject::Create("Fan");
    auto* kiss = c->AddComponent<KissCry>();
    bool soundOn = false;
    // The lambda holds soundOn by reference, so changing the variable later flips the switch
    // without installing it again.
    RoadEvents::isSoundOn = [&] { return soundOn; };
    // The event is accepted even with the sound off: the result tells that the method exists, not
    // that something was heard.
    EXPECT_TRUE(kiss->InvokeEventMethod("BFYX", EventArg{EventArg::Kind::String, 0, 0, "win"}));
    EXPECT_FALSE(Played("win"));
    soundOn = true;
    kiss->InvokeEventMethod("BFYX", EventArg{EventArg::Kind::String, 0, 0, "win"});
    EXPECT_TRUE(Played("win"));
    EXPECT_TRUE(kiss->InvokeEventMethod("K", EventArg{}));
    EXPECT_TRUE(kiss->InvokeEventMethod("C", EventArg{}));
    // The "cheer" state of the packaged character calls it from an event.
    GameObject* fan = FromTemplate("Bundles/Prefab/Elements/Character");
    AudioManager::ResetCacheForTests();
    Frames(1);
    fan->GetComponent<Animator>()->Play("cheer");
    RunUntilTime(Time::timeAsDouble() + 0.6);
    EXPECT_TRUE(Played("win"));
}

}  // namespace
}  // namespace td::test
