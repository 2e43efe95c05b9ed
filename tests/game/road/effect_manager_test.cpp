// The effect manager: ids, pooling per template path, lifetimes, following a target, deferred
// removal; and the scene-level EffectPool with its self-returning EffectItem.
#include "game/gameplay/effects/effect_manager.h"

#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/mesh_renderer.h"
#include "game/frame/pool_comp.h"
#include "game/gameplay/effects/effect_item.h"
#include "game/gameplay/effects/effect_pool.h"
#include "road_fixture.h"

namespace td::test {
namespace {

// All four parts are zero, which is not the identity quaternion (that one has w = 1). The manager
// has to read it as "no rotation"; the layer and rotation test below checks this.
const glm::quat kNone(0, 0, 0, 0);  // what every caller in the game passes
const std::string kSpark = "Bundles/NewEffect/Prefab/number_spark";
const std::string kTest = "Bundles/NewEffect/Prefab/fx_test";

// Compares axis by axis and not by distance. The difference must be strictly below eps on x, y and
// z, so an eps of 0 would reject even equal points.
bool Near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    return glm::all(glm::epsilonEqual(a, b, eps));
}

// The overlay goes in before the hub starts, so anything the hub or a test loads afterwards can
// find the fixture templates. The manager belongs to the hub, so fx can only be fetched after
// StartHub.
class Effects : public RoadTest {
  protected:
    Effects() {
        AssetDatabase::AddOverlay(RoadFixture("fx"));
        StartHub();
        fx = Globals::Instance().effectMng();
    }
    // Gives null once the id is no longer live. Tests that look at an object after its effect has
    // ended therefore fetch the pointer first and keep it: the pooled object is hidden, not
    // destroyed, and stays valid.
    GameObject* Obj(int id) const {
        const auto* e = fx->FindLive(id);
        return e ? e->EffectObj() : nullptr;
    }
    EffectManager* fx = nullptr;
};

TEST_F(Effects, TheHubMakesTheManagerWithItsPoolRootUnderTheHost) {
    ASSERT_NE(fx, nullptr);
    GameObject* root = fx->effectPoolRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name(), "EffectPool");
    ASSERT_NE(root->transform()->parent(), nullptr);
    EXPECT_EQ(root->transform()->parent()->gameObject()->name(), "Main");
    EXPECT_TRUE(Near(root->transform()->localPosition(), glm::vec3(0)));
    const int id = fx->AddEffect({1, 2, 3}, kSpark, 0.8f, kNone, true);
    ASSERT_GT(id, 0);
    EXPECT_EQ(Obj(id)->transform()->parent()->gameObject(), root);
}

// A refused request returns 0 and uses up no number. The ids run 1, 2, then three refusals, 3,
// another refusal, 4 taken by hand, 5, and 6 after the wait.
TEST_F(Effects, IdsCountTheRequestsThatMadeAnEffect) {
    ScopedLogCapture log;
    EXPECT_EQ(fx->AddEffect({0, 0, 0}, kSpark, 1, kNone, true), 1);
    EXPECT_EQ(fx->AddEffect({0, 0, 0}, kSpark, 1, kNone, true), 2);
    EXPECT_EQ(fx->AddEffect({0, 0, 0}, "Bundles/NewEffect/Prefab/none_such", 1, kNone, true), 0);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "no effect template at 'Bundles/NewEffect/Prefab/none_such'"));
    EXPECT_EQ(fx->AddEffect({0, 0, 0}, "Bundles/NewEffect/Prefab/not_a_template", 1, kNone, true), 0);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "is a text, not an effect template"));
    EXPECT_EQ(fx->AddEffect(nullptr, true, kSpark, 1, kNone, false, true), 0) << "no target, no effect";
    EXPECT_EQ(fx->AddEffect({0, 0, 0}, kSpark, 1, kNone, true), 3);
    EXPECT_EQ(fx->AddEffect({0, 0, 0}, "Bundles/NewEffect/Prefab/none_such", 1, kNone, true), 0);
    EXPECT_EQ(log->Count("no effect template at 'Bundles/NewEffect/Prefab/none_such'"), 1u) << "logged once";
    // Taking an id directly advances the same counter without making an effect, so the next
    // request gets 5.
    EXPECT_EQ(fx->CreateValidId(), 4);
    EXPECT_EQ(fx->AddEffect({0, 0, 0}, kSpark, 1, kNone, true), 5);
    // Ids are never handed out twice, also after effects expire and objects are reused.
    RunUntilTime(2);
    // The earlier one-second effects have ended by now, so this request can reuse an object, yet
    // its id is still new.
    EXPECT_EQ(fx->AddEffect({0, 0, 0}, kSpark, 1, kNone, true), 6);
}

// Made ahead (the war's death puffs at scene start): hidden, free, counted toward the total, and a
// burst of requests afterwards makes nothing new until it outgrows them.
TEST_F(Effects, PrewarmMakesHiddenFreeEffectsUpToItsCount) {
    ScopedLogCapture log;
    fx->AddEffect({0, 0, 0}, kSpark, 0.5f, kNone, true);
    // The count is a total for the template and not a number to add: with one object already
    // showing, asking for 3 makes two more.
    fx->Prewarm(kSpark, 3);
    // The pointer is kept across the later calls and its size read again each time, so the test
    // relies on EffectsOf pointing at the manager's own list and not at a snapshot.
    const auto* list = fx->EffectsOf(kSpark);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 3u) << "the one already made counts";
    // Entry 0 is the effect already showing. New objects are added at the end, so the hidden ones
    // are entries 1 and 2.
    EXPECT_FALSE((*list)[1]->GetActive());
    EXPECT_FALSE((*list)[2]->GetActive());
    fx->Prewarm(kSpark, 2);
    EXPECT_EQ(list->size(), 3u) << "never fewer, never more than asked";
    // No frame runs between these requests, so nothing expires and comes free. The two hidden
    // objects are used up here, which leaves the next request none to reuse.
    for (int i = 0; i < 2; ++i) EXPECT_GT(fx->AddEffect({float(i), 0, 0}, kSpark, 0.5f, kNone, true), 0);
    EXPECT_EQ(list->size(), 3u);
    fx->AddEffect({5, 0, 0}, kSpark, 0.5f, kNone, true);
    EXPECT_EQ(list->size(), 4u) << "a fourth at once needs a fourth object";
    fx->Prewarm("Bundles/NewEffect/Prefab/none_such", 5);
    fx->Prewarm("Bundles/NewEffect/Prefab/none_such", 5);
    EXPECT_EQ(log->Count("no effect template at 'Bundles/NewEffect/Prefab/none_such'"), 1u);
}

// The free object is looked for from the end of the list. With A made before B and both free, the
// first request gets B, and the next one gets A because B is busy again.
TEST_F(Effects, ObjectsArePooledPerTemplateAndTheLastMadeFreeOneIsReused) {
    const int a = fx->AddEffect({1, 0, 0}, kSpark, 0.5f, kNone, true);
    const int b = fx->AddEffect({2, 0, 0}, kSpark, 0.5f, kNone, true);
    GameObject* objA = Obj(a);
    GameObject* objB = Obj(b);
    ASSERT_TRUE(objA && objB);
    EXPECT_NE(objA, objB) << "two at once need two objects";
    EXPECT_TRUE(Near(objB->transform()->position(), {2, 0, 0}));
    RunUntilTime(1);
    EXPECT_FALSE(objA->activeSelf());
    EXPECT_FALSE(objB->activeSelf());
    EXPECT_EQ(fx->liveCount(), 0u);

    const int c = fx->AddEffect({5, 0, 0}, kSpark, 0.5f, kNone, true);
    EXPECT_EQ(Obj(c), objB) << "the most recently made free object";
    EXPECT_TRUE(objB->activeSelf());
    EXPECT_TRUE(Near(objB->transform()->position(), {5, 0, 0}));
    const int d = fx->AddEffect({6, 0, 0}, kSpark, 0.5f, kNone, true);
    EXPECT_EQ(Obj(d), objA);
    EXPECT_EQ(fx->EffectsOf(kSpark)->size(), 2u) << "no third object";
    // An effect object destroyed by someone else never serves again and leaves the list.
    RunUntilTime(2);
    // B is destroyed while it is free, and as the last made it would have been the next choice.
    // The request must notice it is gone, drop it and fall back to A, which takes the list from 2
    // entries to 1.
    World::Current().Destroy(objB);
    const int e = fx->AddEffect({7, 0, 0}, kSpark, 0.5f, kNone, true);
    EXPECT_EQ(Obj(e), objA);
    EXPECT_EQ(fx->EffectsOf(kSpark)->size(), 1u);
    // Another template has its own list.
    fx->AddEffect({0, 0, 0}, "Bundles/NewEffect/Prefab/number_smoke", 0.5f, kNone, true);
    EXPECT_EQ(fx->EffectsOf("Bundles/NewEffect/Prefab/number_smoke")->size(), 1u);
}

TEST_F(Effects, ALifetimeCountsFromTheFirstUpdateAfterTheRequest) {
    const int id = fx->AddEffect({0, 0, 0}, kSpark, 0.8f, kNone, true);
    GameObject* obj = Obj(id);
    int visible = 0;
    // The cap of 80 frames ends the loop even if the effect never hides. Only frames that leave
    // the object active are counted: 0.8 s at 60 frames a second is 48, and the bounds allow one
    // frame either way.
    for (int i = 0; i < 80 && obj->activeSelf(); ++i) {
        Frames(1);
        if (obj->activeSelf()) ++visible;
    }
    EXPECT_GE(visible, 47);
    EXPECT_LE(visible, 49);
    EXPECT_FALSE(obj->activeSelf());
    EXPECT_EQ(fx->FindLive(id), nullptr);

    // A lifetime of 0 is hidden by the next update.
    const int zero = fx->AddEffect({0, 0, 0}, kSpark, 0, kNone, true);
    ASSERT_NE(Obj(zero), nullptr);
    // Even with no lifetime the request itself shows the object; expiry is decided in the update,
    // not in AddEffect.
    EXPECT_TRUE(Obj(zero)->activeSelf());
    Frames(1);
    EXPECT_EQ(fx->FindLive(zero), nullptr);
}

TEST_F(Effects, RemoveEffectHidesAtTheEndOfTheNextUpdate) {
    const int id = fx->AddEffect({0, 0, 0}, kSpark, 10, kNone, true);
    GameObject* obj = Obj(id);
    // This only marks the effect. The object stays active and the id can still be found until the
    // update has run, so a caller must not expect it to vanish within the same frame.
    fx->RemoveEffect(id);
    EXPECT_TRUE(obj->activeSelf()) << "not at once";
    EXPECT_NE(fx->FindLive(id), nullptr);
    Frames(1);
    EXPECT_FALSE(obj->activeSelf());
    EXPECT_EQ(fx->FindLive(id), nullptr);
    // Ids never handed out or already removed change nothing.
    const int other = fx->AddEffect({0, 0, 0}, kSpark, 10, kNone, true);
    // The new effect has taken over the object that the old id used, the only free one of this
    // template. Removing by the stale id must therefore go by id and not by object, or it would
    // hide the wrong effect.
    fx->RemoveEffect(id);
    fx->RemoveEffect(999);
    Frames(1);
    EXPECT_NE(fx->FindLive(other), nullptr);
}

TEST_F(Effects, AnEffectOnATargetDiesWithItUnlessKeptAlive) {
    GameObject* target = GameObject::Create("Target");
    target->transform()->SetPosition({1, 0, 4});
    // The sixth argument decides what happens when the target goes: false here ends the effect
    // early, true in the next call lets it live out its own lifetime.
    const int dies = fx->AddEffect(target, true, kSpark, 5, kNone, false, true);
    const int stays =
        fx->AddEffect(target, true, "Bundles/NewEffect/Prefab/number_get", 0.5f, kNone, true, true);
    GameObject* diesObj = Obj(dies);
    GameObject* staysObj = Obj(stays);
    Frames(2);
    target->transform()->SetPosition({2, 0, 6});
    Frames(1);
    EXPECT_TRUE(Near(staysObj->transform()->position(), {2, 0, 6}));
    // Removal takes two updates: the first finds the target gone and marks the effect, the second
    // hides it. The 5 s lifetime is far from over, so only the lost target can be the cause.
    World::Current().Destroy(target);  // reads as gone from now on
    Frames(1);                         // this update finds it gone
    EXPECT_TRUE(diesObj->activeSelf());
    Frames(1);  // and this one hides the effect
    EXPECT_FALSE(diesObj->activeSelf());
    EXPECT_EQ(fx->FindLive(dies), nullptr);
    // Kept alive: it stays where it last was until its lifetime ends.
    EXPECT_TRUE(staysObj->activeSelf());
    EXPECT_TRUE(Near(staysObj->transform()->position(), {2, 0, 6}));
    RunUntilTime(1);
    EXPECT_FALSE(staysObj->activeSelf());
}

TEST_F(Effects, AFollowingEffectHidesWhileItsTargetIsInactiveAndComesBack) {
    GameObject* parent = GameObject::Create("Parent");
    GameObject* target = GameObject::Create("Target", parent->transform());
    target->transform()->SetPosition({0, 1, 2});
    target->transform()->SetEulerAngles({0, 90, 0});
    const int id = fx->AddEffect(target, true, kSpark, 1.0f, kNone, false, true);
    GameObject* obj = Obj(id);
    Frames(1);
    EXPECT_TRUE(Near(obj->transform()->position(), {0, 1, 2}));
    EXPECT_NEAR(obj->transform()->eulerAngles().y, 90, 1e-3f) << "copies the rotation too";

    // The target's own active flag stays set; only its parent is switched off. The manager must
    // look at the state in the hierarchy, or the effect would stay visible.
    parent->SetActive(false);  // the target is inactive in the scene through its parent
    Frames(1);
    EXPECT_FALSE(obj->activeSelf());
    // While it waits it is not free: another request of the template gets an object of its own.
    const int other = fx->AddEffect({9, 9, 9}, kSpark, 5, kNone, true);
    // The waiting object is inactive but still belongs to a live effect. If the pool took every
    // inactive object as free, this request would steal it and move it to (9, 9, 9).
    EXPECT_NE(Obj(other), obj);
    EXPECT_TRUE(Near(Obj(other)->transform()->position(), {9, 9, 9}));

    target->transform()->SetPosition({0, 1, 3});
    parent->SetActive(true);
    Frames(1);
    EXPECT_TRUE(obj->activeSelf());
    EXPECT_TRUE(Near(obj->transform()->position(), {0, 1, 3}));
    // The countdown went on meanwhile: a second of lifetime ends a second after the request.
    RunUntilTime(1.05);
    // The lifetime of 1.0 s started near time 0, so 1.05 s leaves about three frames of margin.
    // Had the countdown paused while the effect was hidden, it would still be showing.
    EXPECT_FALSE(obj->activeSelf());
    EXPECT_NE(fx->FindLive(other), nullptr) << "removing one effect never hides another";
}

TEST_F(Effects, AnAnimatedEffectStartsOverEachTimeItIsShown) {
    const int id = fx->AddEffect({0, 0, 0}, kTest, 0.5f, kNone, true);
    GameObject* obj = Obj(id);
    GameObject* dot = obj->FindChild("Dot");
    ASSERT_NE(dot, nullptr);
    RunUntilTime(0.4);
    const float midway = dot->transform()->localPosition().x;
    EXPECT_GT(midway, 0.3f);
    RunUntilTime(1.0);
    ASSERT_FALSE(obj->activeSelf());
    const int again = fx->AddEffect({0, 0, 0}, kTest, 0.5f, kNone, true);
    ASSERT_EQ(Obj(again), obj);
    // No frame has run since the request, so the pose must be reset by the request itself.
    // Otherwise the old pose would show for a frame.
    EXPECT_LT(dot->transform()->localPosition().x, 0.05f) << "back at the start of its animation";
    Frames(3);
    EXPECT_LT(dot->transform()->localPosition().x, midway);
    EXPECT_EQ(obj->GetComponent<Animator>()->GetCurrentStateInfo().name, "play");
}

// An effect that went away and is shown again moves exactly as one made fresh the same frame.
TEST_F(Effects, AReusedEffectPlaysBitForBitLikeAFreshOne) {
    GameObject* reused = Obj(fx->AddEffect({0, 0, 0}, kTest, 0.5f, kNone, true));
    RunUntilTime(1.0);
    ASSERT_FALSE(reused->activeSelf());
    ASSERT_EQ(Obj(fx->AddEffect({0, 0, 0}, kTest, 0.5f, kNone, true)), reused);
    // The first object is busy again, so this request has to make a new one. Both requests fall in
    // the same frame, which gives the two animations the same starting time.
    GameObject* fresh = Obj(fx->AddEffect({0, 0, 0}, kTest, 0.5f, kNone, true));
    ASSERT_NE(fresh, reused);
    Transform* a = reused->FindChild("Dot")->transform();
    Transform* b = fresh->FindChild("Dot")->transform();
    for (int frame = 0; frame < 6; ++frame) {
        // Compared exactly, with no tolerance. The check comes before the frame step, so the first
        // pass covers the pose right after the request. Six frames stay well inside the 0.5 s
        // lifetime.
        EXPECT_EQ(a->localPosition(), b->localPosition()) << "frame " << frame;
        Frames(1);
    }
}

// One whose clip moves the effect itself is put back to its clip's start each time it is shown,
// wherever the caller placed it.
TEST_F(Effects, AReusedEffectThatMovesItselfStartsFromItsClipAgain) {
    const std::string moving = "Bundles/NewEffect/Prefab/fx_root";
    GameObject* reused = Obj(fx->AddEffect({5, 0, 0}, moving, 0.5f, kNone, true));
    ASSERT_NE(reused, nullptr);
    // The request asked for x = 5, but the clip drives the root itself and its first pose is
    // applied after the placement, so the caller's position is lost.
    EXPECT_EQ(reused->transform()->position(), glm::vec3(0, 1, 0));
    RunUntilTime(1.0);
    ASSERT_FALSE(reused->activeSelf());
    ASSERT_EQ(Obj(fx->AddEffect({5, 0, 0}, moving, 0.5f, kNone, true)), reused);
    EXPECT_EQ(reused->transform()->position(), glm::vec3(0, 1, 0));
}

TEST_F(Effects, APointEffectIsOnLayerZeroAndTakesTheRotation) {
    const int id = fx->AddEffect({0, 0, 0}, kTest, 1, kNone, true);
    EXPECT_EQ(Obj(id)->layer(), 0) << "the template is on layer 6";
    EXPECT_NEAR(glm::length(glm::vec3(Obj(id)->transform()->eulerAngles())), 0, 1e-3f)
        << "the all-zero quaternion is no rotation";
    const int turned = fx->AddEffect({0, 0, 0}, kTest, 1, EulerToQuat({0, 45, 0}), true);
    EXPECT_NEAR(Obj(turned)->transform()->eulerAngles().y, 45, 1e-3f);
    GameObject* target = GameObject::Create("Target");
    const int onTarget = fx->AddEffect(target, false, kTest, 1, kNone, false, true);
    EXPECT_EQ(Obj(onTarget)->layer(), 6) << "only the point form changes the layer";
}

TEST_F(Effects, EveryEffectTheGameNamesIsAnAnimatedTemplate) {
    const char* names[] = {"number_spark",   "number_get",    "number_collision", "number_split",
                           "number_bluedie", "number_reddie", "number_smoke",     "number_hammer"};
    for (const char* n : names) {
        const std::string path = std::string("Bundles/NewEffect/Prefab/") + n;
        const int id = fx->AddEffect({0, 1, 0}, path, 1, kNone, true);
        ASSERT_GT(id, 0) << path;
        GameObject* obj = Obj(id);
        auto* animator = obj->GetComponent<Animator>();
        ASSERT_NE(animator, nullptr) << path;
        EXPECT_FALSE(animator->GetCurrentStateInfo().name.empty()) << path;
        EXPECT_GE(obj->transform()->childCount(), 4) << path << ": a burst of several pieces";
        int drawn = 0;
        // Renderers are gathered from the whole subtree but compared with the number of direct
        // children. The match holds when each piece carries one renderer with a mesh; a piece with
        // two would need this check changed.
        for (auto* r : obj->GetComponentsInChildren<MeshRenderer>())
            if (r->resolvedMesh()) ++drawn;
        EXPECT_EQ(drawn, obj->transform()->childCount()) << path << ": every piece has a mesh";
    }
    // The effects all have a lifetime of 1 s, so half a second of frames runs them side by side.
    Frames(30);
}

TEST_F(Effects, EffectPoolItemsReturnToTheirPoolAfterTwoSeconds) {
    GameObject* templ = GameObject::Create("Burst");
    templ->SetActive(false);
    GameObject* host = GameObject::Create("Effects");
    auto* pool = host->AddComponent<EffectPool>();
    pool->effectList.emplace_back(templ);
    EXPECT_EQ(EffectPool::Instance(), pool);

    EffectItem* item = pool->CreateOne({3, 0, 7}, 0);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->gameObject()->activeInHierarchy());
    EXPECT_TRUE(Near(item->transform()->position(), {3, 0, 7}));
    Pool_Comp* poolComp = pool->effectPool.Get();
    ASSERT_NE(poolComp, nullptr);
    EXPECT_EQ(poolComp->gameObject()->name(), "Pool_Burst");
    EXPECT_EQ(poolComp->transform()->parent(), host->transform());
    EXPECT_EQ(item->state().InPool, Pool_Type::Work);

    // The checks at 1.9 s and 2.1 s bracket the two-second return from either side.
    RunUntilTime(1.9);
    EXPECT_EQ(item->state().InPool, Pool_Type::Work);
    RunUntilTime(2.1);
    EXPECT_EQ(item->state().InPool, Pool_Type::Idle);
    EXPECT_FALSE(item->gameObject()->activeInHierarchy()) << "idle units sit under the inactive 'idle'";
    // The timer goes back to 0 on return; a leftover value would cut the item's next showing
    // short.
    EXPECT_FLOAT_EQ(item->t, 0);
    // This also puts the item back to work, which the DesObjAll check at the end depends on: it
    // must find a working item to show that it returns it.
    EXPECT_EQ(pool->CreateOne({0, 0, 0}, 0), item) << "and are handed out again";

    ScopedLogCapture log;
    // The list holds one template, so index 3 is past its end: the call logs an error and returns
    // null.
    EXPECT_EQ(pool->CreateOne({0, 0, 0}, 3), nullptr);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "no effect template at index 3"));

    // The item is entered in the list by hand, because DesObjAll is checked on what this list
    // holds: the listed item goes back to its pool and the list is emptied.
    pool->createEffectList.emplace_back(item->gameObject());
    pool->DesObjAll();
    EXPECT_EQ(item->state().InPool, Pool_Type::Idle);
    EXPECT_TRUE(pool->createEffectList.empty());
}

}  // namespace
}  // namespace td::test
