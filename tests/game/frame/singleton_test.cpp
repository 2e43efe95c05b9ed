/*
 * Covers the ways a component or plain object becomes the single instance of its kind, and the
 * two-phase initialisation that the game's components share. An instance can be made on first use,
 * placed in a scene, or looked up by name, and each kind is followed through destruction to its
 * replacement. The phase tests record calls in order and mix forced initialisation with the
 * engine's own steps, since both may reach the same component.
 */
#include "game/frame/singleton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_fixture.h"
#include "game/frame/base_behavior.h"
#include "game/frame/comp_util.h"
#include "game/frame/mono_singleton.h"
#include "game/frame/singletons.h"

namespace td::test {
namespace {

class Jukebox : public MonoSingleton<Jukebox> {
    TD_COMPONENT(Jukebox, MonoSingleton<Jukebox>)
  public:
    // The base class goes first because it settles which component is the instance. A duplicate
    // returns before its own work, so ownWork stays 0 for it.
    void Awake() override {
        MonoSingleton::Awake();
        if (!IsSingletonInstance()) return;
        ++ownWork;
    }
    int ownWork = 0;
};

// Writes down each phase by name, so tests can compare the order of calls as well as their number.
class Phases : public BaseBehavior {
    TD_COMPONENT(Phases, BaseBehavior)
  public:
    std::vector<std::string> calls;

  protected:
    void OnInitFirst() override { calls.push_back("first"); }
    void OnInitSecond() override { calls.push_back("second"); }
    void OnUpdate() override { calls.push_back("update"); }
};

// Exists only to ask for a stored name under a different type.
class OtherPhases : public Phases {
    TD_COMPONENT(OtherPhases, Phases)
};

using SingletonTest = FrameTest;

TEST_F(SingletonTest, InstanceIsMadeOnDemandAndRemadeAfterDestruction) {
    Jukebox* first = Jukebox::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Jukebox::Instance(), first);
    EXPECT_EQ(first->gameObject()->name(), "Jukebox");
    EXPECT_TRUE(first->gameObject()->dontDestroyOnLoad());
    EXPECT_EQ(first->ownWork, 1);

    Destroy(first->gameObject());
    // The object is freed at the end of the frame, but it stops being the instance at once, so no
    // caller can obtain a dying one.
    EXPECT_EQ(Jukebox::Existing(), nullptr) << "destroyed counts at once";
    // Lets the old object go, so that the search by name below can only find the new one.
    Frames(1);
    Jukebox* second = Jukebox::Instance();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->gameObject()->name(), "Jukebox");
    EXPECT_EQ(World::Current().Find("Jukebox"), second->gameObject());
    EXPECT_EQ(second->ownWork, 1);
}

TEST_F(SingletonTest, SceneInstanceTakesTheTypeNameAndADuplicateRemovesItself) {
    GameObject* placed = GameObject::Create("MusicBox");
    Jukebox* original = placed->AddComponent<Jukebox>();
    EXPECT_EQ(placed->name(), "Jukebox");
    EXPECT_EQ(Jukebox::Instance(), original);

    GameObject* other = GameObject::Create("Second");
    Jukebox* duplicate = other->AddComponent<Jukebox>();
    // The removed component is read before the next frame, while its memory still exists;
    // afterwards only the scene object is looked at.
    EXPECT_EQ(duplicate->ownWork, 0) << "a duplicate skips its own work";
    EXPECT_EQ(other->GetComponent<Jukebox>(), nullptr);
    Frames(1);
    EXPECT_TRUE(Ref<GameObject>(other).Alive()) << "its scene object survives without it";
    EXPECT_EQ(other->name(), "Second");
    EXPECT_EQ(other->GetComponent<Jukebox>(), nullptr);
    EXPECT_EQ(Jukebox::Instance(), original);
}

TEST_F(SingletonTest, NamedSingletons) {
    Phases* a = Singletons::Get<Phases>("Pool_Spark");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->gameObject()->name(), "Pool_Spark");
    EXPECT_EQ(Singletons::Get<Phases>("Pool_Spark"), a);
    // The name alone is the key. Asking for another type under it gives null, and the entry
    // already stored is left as it is.
    EXPECT_EQ(Singletons::Get<OtherPhases>("Pool_Spark"), nullptr) << "stored under another type";

    // Taken before the destruction, because the raw pointer could not be used afterwards to ask
    // whether the object still lives.
    Ref<GameObject> oldObject(a->gameObject());
    Singletons::Destroy("Pool_Spark");
    EXPECT_FALSE(oldObject.Alive()) << "destroyed immediately";
    EXPECT_FALSE(Singletons::Has("Pool_Spark"));
    Phases* b = Singletons::Get<Phases>("Pool_Spark");
    ASSERT_NE(b, nullptr);
    // Compares references and not raw addresses, since the new object may be placed where the old
    // one lay.
    EXPECT_NE(Ref<GameObject>(b->gameObject()), oldObject);
    EXPECT_EQ(b->gameObject()->name(), "Pool_Spark");

    // Destroyed by other means: the next Get replaces the dead entry.
    Destroy(b->gameObject());
    Frames(1);
    Phases* c = Singletons::Get<Phases>("Pool_Spark");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(Ref<Phases>(c).Alive());

    Singletons::Get<Phases>("Pool_Smoke");
    Singletons::Clear();
    EXPECT_FALSE(Singletons::Has("Pool_Spark"));
    EXPECT_FALSE(Singletons::Has("Pool_Smoke"));
    // No frame has run since Clear, so the objects themselves are gone at once and not only their
    // entries.
    EXPECT_EQ(World::Current().Find("Pool_Smoke"), nullptr);
}

TEST_F(SingletonTest, PhasesRunOnceEachAndCanBeForced) {
    Phases* p = GameObject::Create("P")->AddComponent<Phases>();
    EXPECT_EQ(p->calls, (std::vector<std::string>{"first"})) << "creation runs the first phase";
    EXPECT_EQ(p->initState(), InitState::FirstInited);
    // Called by hand with only the first phase done, so it must not reach OnUpdate.
    p->Update();
    EXPECT_EQ(p->calls.size(), 1u) << "no OnUpdate before the first-frame step";

    p->DoInit(InitState::SecondInited);
    EXPECT_EQ(p->calls, (std::vector<std::string>{"first", "second"}));
    // Asking again for phases already passed adds nothing to the record, so forcing can be
    // repeated.
    p->DoInit(InitState::FirstInited);
    p->DoInit(InitState::SecondInited);
    p->Update();
    EXPECT_EQ(p->calls, (std::vector<std::string>{"first", "second", "update"})) << "forced: updates at once";

    Frames(1);  // the engine's own Start finds nothing left to do
    // The frame adds exactly one entry, its regular update; neither phase is run a second time.
    EXPECT_EQ(p->calls, (std::vector<std::string>{"first", "second", "update", "update"}));
}

TEST_F(SingletonTest, ForcingBothPhasesOnAFreshComponent) {
    GameObject* go = GameObject::Create("Parked");
    go->SetActive(false);  // no Awake yet
    Phases* p = go->AddComponent<Phases>();
    EXPECT_TRUE(p->calls.empty());
    // Forcing the second phase on a component that has had neither runs the first one before it,
    // so the order holds even without Awake.
    p->DoInit(InitState::SecondInited);
    EXPECT_EQ(p->calls, (std::vector<std::string>{"first", "second"}));
    // Activation now brings the Awake that was held back. It finds both phases done, and the frame
    // adds only an update.
    go->SetActive(true);
    Frames(1);
    EXPECT_EQ(p->calls, (std::vector<std::string>{"first", "second", "update"}));
}

TEST_F(SingletonTest, OnUpdateWaitsForTheFirstFrameStep) {
    Phases* p = GameObject::Create("P")->AddComponent<Phases>();
    Frames(1);
    EXPECT_EQ(p->calls, (std::vector<std::string>{"first", "second", "update"}));
}

struct Settings : Singleton<Settings> {
    int value = 3;
};

TEST(PlainSingleton, MadeOnceOnFirstUse) {
    Settings& a = Settings::Instance();
    // The changed value is read back through a second call, which would give 3 again if each call
    // made a new object.
    a.value = 9;
    EXPECT_EQ(&Settings::Instance(), &a);
    EXPECT_EQ(Settings::Instance().value, 9);
}

TEST_F(SingletonTest, CompUtilCreatesANeutralChild) {
    GameObject* parent = GameObject::Create("Parent");
    // The parent is moved, scaled and turned so that any of these leaking into the child's local
    // values would show. The child must start at zero offset, unit scale and no rotation.
    parent->transform()->SetLocalPosition({1, 2, 3});
    parent->transform()->SetLocalScale({2, 2, 2});
    parent->transform()->SetLocalEulerAngles({0, 90, 0});
    Transform* child = CompUtil::Create(parent->transform(), "work");
    EXPECT_EQ(child->gameObject()->name(), "work");
    EXPECT_EQ(child->parent(), parent->transform());
    EXPECT_EQ(child->localPosition(), glm::vec3(0));
    EXPECT_EQ(child->localScale(), glm::vec3(1));
    EXPECT_EQ(child->localRotation(), glm::quat(1, 0, 0, 0));
    // A null parent is allowed and gives an object at the root of the scene.
    Transform* root = CompUtil::Create(nullptr, "loose");
    EXPECT_EQ(root->parent(), nullptr);
}

}  // namespace
}  // namespace td::test
