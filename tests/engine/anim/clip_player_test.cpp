// The clip player: plays clips of its list by name, loops or stops at the end, starts its
// default clip whenever its object becomes active, and fires clip events.
#include <gtest/gtest.h>

#include "engine/anim/animation.h"
#include "engine/core/log.h"
#include "tests/engine/anim/anim_test_support.h"

using namespace td;
using namespace animtest;

namespace {

using ClipPlayerTest = AnimTest;

// Plain pointers into the test's world; this struct frees none of them.
struct Player {
    GameObject* go;
    Animation* anim;
    EventLog* log;
};

// Built inactive so the fields are set before it wakes, as a template would have them.
Player MakePlayer(World& world, std::string defaultClip, bool automatic) {
    Player p;
    p.go = world.CreateObject("Fx");
    p.go->SetActive(false);
    p.anim = p.go->AddComponent<Animation>();
    p.log = p.go->AddComponent<EventLog>();
    p.anim->clips = {"Anim/spin", "Anim/pop"};
    p.anim->clip = std::move(defaultClip);
    p.anim->playAutomatically = automatic;
    // Activation wakes the player. With `automatic` set, the default clip is already playing when
    // this returns, before any tick.
    p.go->SetActive(true);
    return p;
}

TEST_F(ClipPlayerTest, LoopingClipKeepsGoingAndFiresEachPass) {
    Player p = MakePlayer(world, "", true);
    EXPECT_TRUE(p.anim->IsPlaying("spin")) << "the first clip is the default";
    world.Tick(1);
    EXPECT_NEAR(p.go->transform()->localEulerAngles().y, 180, 1e-2);
    // 1 + 2 = 3 s of a 2 s clip is one and a half passes. The angle is therefore 180 again, while
    // normalizedTime counts on to 1.5 instead of wrapping to 0.5.
    world.Tick(2);
    EXPECT_NEAR(p.go->transform()->localEulerAngles().y, 180, 1e-2);
    EXPECT_NEAR(p.anim->normalizedTime(), 1.5f, 1e-5);
    EXPECT_TRUE(p.anim->isPlaying());
    EXPECT_EQ(p.log->calls, (std::vector<std::string>{"OnInt 7", "OnInt 7"}));
}

TEST_F(ClipPlayerTest, OneShotClipStopsAtItsEndAndKeepsTheLastPose) {
    Player p = MakePlayer(world, "Anim/pop", true);
    EXPECT_EQ(p.anim->currentClip(), "pop") << "the default may be given by path";
    world.Tick(0.25f);
    EXPECT_NEAR(p.go->transform()->localScale().x, 1.5f, 1e-5);
    // This tick runs past the end. The pose written is the last one, scale 2, and not one
    // extrapolated beyond it.
    world.Tick(0.5f);
    EXPECT_FALSE(p.anim->isPlaying());
    EXPECT_FLOAT_EQ(p.go->transform()->localScale().x, 2);
    // The scale is changed by hand so that a write would show: a player still holding its last
    // pose would put it back to 2.
    p.go->transform()->SetLocalScale(glm::vec3(1));
    world.Tick(1);
    EXPECT_FLOAT_EQ(p.go->transform()->localScale().x, 1) << "a stopped player writes nothing";
    EXPECT_EQ(p.log->calls, std::vector<std::string>{"OnText popped"});
}

TEST_F(ClipPlayerTest, PlaysByNameAndRestartsOnActivation) {
    ScopedLogCapture capture;
    Player p = MakePlayer(world, "pop", false);
    EXPECT_FALSE(p.anim->isPlaying()) << "not played automatically";
    EXPECT_TRUE(p.anim->Play("spin"));
    world.Tick(0.5f);
    EXPECT_NEAR(p.anim->normalizedTime(), 0.25f, 1e-5);
    EXPECT_FALSE(p.anim->Play("sparkle"));
    EXPECT_TRUE(capture->Contains(LogLevel::Warning, "no animation clip 'sparkle'"));
    EXPECT_TRUE(p.anim->IsPlaying("spin")) << "an unknown name changes nothing";
    p.anim->Stop();
    // A player still running would reach 180 degrees here; 90 is the quarter turn made in the 0.5
    // s before Stop.
    world.Tick(0.5f);
    EXPECT_NEAR(p.go->transform()->localEulerAngles().y, 90, 1e-2) << "stopping keeps the pose";

    // The object woke with this flag off, so a new activation is needed for it to count. The
    // default clip then starts from 0, not "spin", which was played last.
    p.anim->playAutomatically = true;
    p.go->SetActive(false);
    p.go->SetActive(true);
    EXPECT_TRUE(p.anim->IsPlaying("pop"));
    EXPECT_FLOAT_EQ(p.anim->normalizedTime(), 0);
}

TEST_F(ClipPlayerTest, DisabledPlayerHoldsAndUpdateByHandAdvances) {
    Player p = MakePlayer(world, "spin", true);
    p.anim->SetEnabled(false);
    world.Tick(1);
    EXPECT_FLOAT_EQ(p.anim->normalizedTime(), 0);
    // A disabled player gets no time from the world's tick, but a direct call still advances it: 1
    // s of the 2 s clip gives 0.5 and half a turn.
    p.anim->Update(1);
    EXPECT_NEAR(p.anim->normalizedTime(), 0.5f, 1e-6);
    EXPECT_NEAR(p.go->transform()->localEulerAngles().y, 180, 1e-2);
}

}  // namespace
