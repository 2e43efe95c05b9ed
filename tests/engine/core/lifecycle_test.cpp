// Lifecycle, frame order, activation, destruction and null references.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/field_codecs.h"
#include "engine/core/world.h"

using namespace td;

namespace {
std::vector<std::string> g_calls;

class Probe : public Component {
    TD_COMPONENT(Probe, Component)
public:
    std::string tag = "p";
    bool throwInUpdate = false;
    bool destroySelfInUpdate = false;
    void Awake() override { g_calls.push_back(tag + ".Awake"); }
    void OnEnable() override { g_calls.push_back(tag + ".OnEnable"); }
    void Start() override { g_calls.push_back(tag + ".Start"); }
    void Update() override {
        g_calls.push_back(tag + ".Update");
        if (throwInUpdate) throw std::runtime_error("boom");
        if (destroySelfInUpdate) World::Current().Destroy(gameObject());
    }
    void LateUpdate() override { g_calls.push_back(tag + ".LateUpdate"); }
    void OnDisable() override { g_calls.push_back(tag + ".OnDisable"); }
    void OnDestroy() override { g_calls.push_back(tag + ".OnDestroy"); }
    template <class L>
    static void DeclareFields(L& f) {
        f("tag", &Probe::tag);
    }
};

class OrderSystem : public WorldSystem {
public:
    void Physics(float) override { g_calls.push_back("physics"); }
    void Animate(float) override { g_calls.push_back("animate"); }
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ComponentRegistry::Add<Probe>();
        Time::Reset();
        g_calls.clear();
    }
    World world;
};
}  // namespace

TEST_F(LifecycleTest, AwakeAndEnableAtOnceStartBeforeFirstUpdateInFrameOrder) {
    OrderSystem sys;
    world.AddSystem(&sys);
    auto* go = world.CreateObject("A");
    auto* p = go->AddComponent<Probe>();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
    g_calls.clear();
    world.Tick(1 / 60.f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p.Start", "physics", "p.Update", "animate", "p.LateUpdate"}));
    g_calls.clear();
    world.Tick(1 / 60.f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"physics", "p.Update", "animate", "p.LateUpdate"}));
    (void)p;
    world.RemoveSystem(&sys);
}

TEST_F(LifecycleTest, InactiveObjectsGetNothingUntilActivated) {
    auto* parent = world.CreateObject("Parent");
    parent->SetActive(false);
    auto* child = world.CreateObject("Child", parent->transform());
    child->AddComponent<Probe>();
    world.Tick(0.1f);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_FALSE(child->activeInHierarchy());
    parent->SetActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
    g_calls.clear();
    parent->SetActive(false);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p.OnDisable"}));
    g_calls.clear();
    parent->SetActive(true);  // Awake only once
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p.OnEnable"}));
}

// Shows another object from its OnEnable, as an effect's owner does.
class Shower : public Component {
    TD_COMPONENT(Shower, Component)
public:
    GameObject* other = nullptr;
    void OnEnable() override {
        g_calls.push_back("shower.OnEnable");
        if (other) other->SetActive(true);
    }
};

TEST_F(LifecycleTest, ShowingAnotherHierarchyFromOnEnableFinishesBothWalks) {
    // The inner hierarchy is wide enough that its walk outgrows anything the outer one left.
    auto* outer = world.CreateObject("Outer");
    outer->SetActive(false);
    auto* inner = world.CreateObject("Inner");
    inner->SetActive(false);
    const int innerKids = 40;
    for (int i = 0; i < innerKids; ++i)
        world.CreateObject("K" + std::to_string(i), inner->transform())->AddComponent<Probe>()->tag =
            "k" + std::to_string(i);
    outer->AddComponent<Shower>()->other = inner;
    outer->AddComponent<Probe>()->tag = "outer";
    for (const char* name : {"a", "b"})
        world.CreateObject(name, outer->transform())->AddComponent<Probe>()->tag = name;
    g_calls.clear();
    outer->SetActive(true);
    std::vector<std::string> want{"shower.OnEnable"};
    for (int i = 0; i < innerKids; ++i) {
        want.push_back("k" + std::to_string(i) + ".Awake");
        want.push_back("k" + std::to_string(i) + ".OnEnable");
    }
    for (const char* tag : {"outer", "a", "b"}) {
        want.push_back(std::string(tag) + ".Awake");
        want.push_back(std::string(tag) + ".OnEnable");
    }
    EXPECT_EQ(g_calls, want);
    g_calls.clear();
    outer->SetActive(false);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"outer.OnDisable", "a.OnDisable", "b.OnDisable"}));
}

TEST_F(LifecycleTest, MovingIntoTheTemplateSpaceDisablesTheWholeHierarchy) {
    auto* parent = world.CreateObject("Parent");
    parent->AddComponent<Probe>()->tag = "parent";
    auto* child = world.CreateObject("Child", parent->transform());
    child->AddComponent<Probe>()->tag = "child";
    world.Tick(0.1f);
    GameObject* shelf = world.CreateTemplateObject("Shelf");
    g_calls.clear();
    parent->transform()->SetParent(shelf->transform());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"parent.OnDisable", "child.OnDisable"}));
    g_calls.clear();
    world.Tick(0.1f);
    EXPECT_TRUE(g_calls.empty()) << "nothing outside the scene runs";
}

TEST_F(LifecycleTest, DisabledComponentSkipsUpdateButKeepsAwake) {
    auto* go = world.CreateObject("A");
    auto* p = go->AddComponent<Probe>();
    p->SetEnabled(false);
    g_calls.clear();
    world.Tick(0.1f);
    EXPECT_TRUE(g_calls.empty());
    p->SetEnabled(true);
    world.Tick(0.1f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p.OnEnable", "p.Start", "p.Update", "p.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredAndRefsReadNull) {
    auto* go = world.CreateObject("A");
    auto* child = world.CreateObject("Child", go->transform());
    auto* p = child->AddComponent<Probe>();
    Ref<GameObject> rgo(go);
    Ref<Probe> rp(p);
    ObjectHandle oldHandle = p->Handle();
    world.Tick(0.1f);
    g_calls.clear();
    world.Destroy(go);
    EXPECT_FALSE(rgo) << "a destroyed object reads as null at once";
    EXPECT_FALSE(rp) << "its children's components too";
    EXPECT_NE(rgo.Get(), nullptr) << "but it still exists until the end of the frame";
    world.Tick(0.1f);
    EXPECT_EQ(rgo.Get(), nullptr);
    EXPECT_EQ(rp.Get(), nullptr);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p.OnDisable", "p.OnDestroy"}));
    // A recycled slot does not revive the old handle.
    auto* other = world.CreateObject("B")->AddComponent<Probe>();
    (void)other;
    EXPECT_EQ(HandleTable::Resolve(oldHandle), nullptr);
}

TEST_F(LifecycleTest, DestroyImmediateAndDelayedDestroy) {
    auto* a = world.CreateObject("A");
    a->AddComponent<Probe>();
    Ref<GameObject> ra(a);
    world.DestroyImmediate(a);
    EXPECT_EQ(ra.Get(), nullptr);
    auto* b = world.CreateObject("B");
    Ref<GameObject> rb(b);
    world.Destroy(b, 0.5f);
    for (int i = 0; i < 20; ++i) world.Tick(0.02f);  // 0.4 s
    EXPECT_TRUE(rb);
    for (int i = 0; i < 6; ++i) world.Tick(0.02f);
    EXPECT_EQ(rb.Get(), nullptr);
}

TEST_F(LifecycleTest, ExceptionInUpdateIsLoggedWithComponentNameAndFrameGoesOn) {
    ScopedLogCapture log;
    auto* a = world.CreateObject("Bad")->AddComponent<Probe>();
    a->throwInUpdate = true;
    a->tag = "a";
    auto* b = world.CreateObject("Good")->AddComponent<Probe>();
    b->tag = "b";
    g_calls.clear();
    world.Tick(0.1f);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "Probe on 'Bad'"));
    EXPECT_TRUE(log->Contains("boom"));
    EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "b.Update"), g_calls.end());
    EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "a.LateUpdate"), g_calls.end());
}

TEST_F(LifecycleTest, SelfDestroyDuringUpdateIsSafe) {
    auto* a = world.CreateObject("A")->AddComponent<Probe>();
    a->destroySelfInUpdate = true;
    Ref<Probe> ra(a);
    world.Tick(0.1f);
    EXPECT_EQ(ra.Get(), nullptr);
}

TEST_F(LifecycleTest, SceneLoadKeepsPersistentObjectsAtEndOfFrame) {
    world.SetSceneBuilder([](World& w, const std::string& name) {
        w.CreateObject("FromScene_" + name);
        return true;
    });
    auto* keep = world.CreateObject("Keep");
    world.DontDestroyOnLoad(keep);
    world.CreateObject("Drop");
    world.LoadScene("Next");
    EXPECT_NE(world.Find("Drop"), nullptr) << "the load happens at the end of the frame";
    world.Tick(0.1f);
    EXPECT_EQ(world.Find("Drop"), nullptr);
    EXPECT_NE(world.Find("Keep"), nullptr);
    EXPECT_NE(world.Find("FromScene_Next"), nullptr);
    EXPECT_EQ(world.activeSceneName(), "Next");
}

TEST_F(LifecycleTest, LookupsByTypeAndPath) {
    auto* root = world.CreateObject("bg");
    auto* btn = world.CreateObject("AdSkinBtn", root->transform());
    auto* p = world.CreateObject("Icon", btn->transform())->AddComponent<Probe>();
    EXPECT_EQ(root->FindChild("AdSkinBtn/Icon"), p->gameObject());
    EXPECT_EQ(root->transform()->Find("AdSkinBtn/Missing"), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Probe>(), p);
    EXPECT_EQ(p->GetComponentInParent<Probe>(), p);
    EXPECT_EQ(world.FindObjectOfType<Probe>(), p);
    btn->SetActive(false);
    EXPECT_EQ(root->GetComponentInChildren<Probe>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Probe>(true), p);
    EXPECT_EQ(root->FindChild("AdSkinBtn/Icon"), p->gameObject()) << "paths find inactive children";
}

namespace {
class OtherSystem : public WorldSystem {};
class DerivedOrderSystem : public OrderSystem {};
// Not a WorldSystem itself: found by a cross cast from the system that also is one.
class Steppable {
public:
    virtual ~Steppable() = default;
};
class SteppableSystem : public WorldSystem, public Steppable {};
}  // namespace

// The lookup remembers its answer per type; adding or removing a system must give the answer a
// fresh scan of the systems, in the order they were added, would give.
TEST_F(LifecycleTest, SystemLookupFollowsSystemsAddedAndRemoved) {
    OrderSystem order;
    DerivedOrderSystem derived;
    OtherSystem other;
    SteppableSystem steppable;
    EXPECT_EQ(world.GetSystem<OrderSystem>(), nullptr);  // "none" is remembered too
    world.AddSystem(&derived);
    EXPECT_EQ(world.GetSystem<OrderSystem>(), &derived);
    EXPECT_EQ(world.GetSystem<DerivedOrderSystem>(), &derived);
    EXPECT_EQ(world.GetSystem<OtherSystem>(), nullptr);
    world.AddSystem(&order);  // after the derived one: the first match stays the derived one
    world.AddSystem(&other);
    world.AddSystem(&steppable);
    EXPECT_EQ(world.GetSystem<OrderSystem>(), &derived);
    EXPECT_EQ(world.GetSystem<OtherSystem>(), &other);
    EXPECT_EQ(world.GetSystem<Steppable>(), static_cast<Steppable*>(&steppable));
    world.RemoveSystem(&derived);
    EXPECT_EQ(world.GetSystem<OrderSystem>(), &order);
    EXPECT_EQ(world.GetSystem<DerivedOrderSystem>(), nullptr);
    world.RemoveSystem(&other);
    world.RemoveSystem(&steppable);
    EXPECT_EQ(world.GetSystem<OtherSystem>(), nullptr);
    EXPECT_EQ(world.GetSystem<Steppable>(), nullptr);
    {
        // Another world answers for its own systems.
        World second;
        EXPECT_EQ(second.GetSystem<OrderSystem>(), nullptr);
        second.AddSystem(&other);
        EXPECT_EQ(second.GetSystem<OtherSystem>(), &other);
        second.RemoveSystem(&other);
    }
    EXPECT_EQ(world.GetSystem<OrderSystem>(), &order);
    world.RemoveSystem(&order);
    EXPECT_EQ(world.GetSystem<OrderSystem>(), nullptr);
}

namespace {
// Runs a step from its OnEnable, in the middle of an activation walk.
class Interrupter : public Component {
    TD_COMPONENT(Interrupter, Component)
public:
    std::function<void()> step;
    void OnEnable() override {
        g_calls.push_back("step");
        auto once = std::move(step);  // enabled again by its own step: it runs once
        step = nullptr;
        if (once) once();
    }
    template <class L>
    static void DeclareFields(L&) {}
};
}  // namespace

// Root (inactive) -> A [a1, step, a2] -> C [c]; Root -> B [b]. Activating Root runs the step
// among A's components; the walk must notice whatever the step changed, as a fresh look up the
// chain would.
TEST_F(LifecycleTest, ActivationWalkHeedsWhatACallbackDeactivatesOrMoves) {
    ComponentRegistry::Add<Interrupter>();
    struct Case {
        const char* what;
        std::function<void(GameObject* root, GameObject* a, GameObject* c, GameObject* parked)> step;
        std::vector<std::string> want;
    };
    const std::vector<Case> cases{
        {"nothing", nullptr,
         {"a1.Awake", "a1.OnEnable", "step", "a2.Awake", "a2.OnEnable", "c.Awake", "c.OnEnable", "b.Awake",
          "b.OnEnable"}},
        {"its own object", [](GameObject*, GameObject* a, GameObject*, GameObject*) { a->SetActive(false); },
         {"a1.Awake", "a1.OnEnable", "step", "a1.OnDisable", "b.Awake", "b.OnEnable"}},
        {"the root", [](GameObject* root, GameObject*, GameObject*, GameObject*) { root->SetActive(false); },
         {"a1.Awake", "a1.OnEnable", "step", "a1.OnDisable"}},
        {"a child", [](GameObject*, GameObject*, GameObject* c, GameObject*) { c->SetActive(false); },
         {"a1.Awake", "a1.OnEnable", "step", "a2.Awake", "a2.OnEnable", "b.Awake", "b.OnEnable"}},
        {"moved under an inactive parent",
         [](GameObject*, GameObject* a, GameObject*, GameObject* parked) {
             a->transform()->SetParent(parked->transform(), false);
         },
         {"a1.Awake", "a1.OnEnable", "step", "a1.OnDisable", "b.Awake", "b.OnEnable"}},
        {"the root, shown again at once",
         [](GameObject* root, GameObject*, GameObject*, GameObject*) {
             root->SetActive(false);
             root->SetActive(true);
         },
         {"a1.Awake", "a1.OnEnable", "step", "a1.OnDisable", "a1.OnEnable", "step", "a2.Awake", "a2.OnEnable", "c.Awake",
          "c.OnEnable", "b.Awake", "b.OnEnable"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto* parked = world.CreateObject("Parked");
        parked->SetActive(false);
        auto* root = world.CreateObject("Root");
        root->SetActive(false);
        auto* a = world.CreateObject("A", root->transform());
        a->AddComponent<Probe>()->tag = "a1";
        auto* step = a->AddComponent<Interrupter>();
        a->AddComponent<Probe>()->tag = "a2";
        auto* c = world.CreateObject("C", a->transform());
        c->AddComponent<Probe>()->tag = "c";
        world.CreateObject("B", root->transform())->AddComponent<Probe>()->tag = "b";
        if (k.step) step->step = [&k, root, a, c, parked] { k.step(root, a, c, parked); };
        g_calls.clear();
        root->SetActive(true);
        EXPECT_EQ(g_calls, k.want);
        world.DestroyImmediate(root);
        world.DestroyImmediate(parked);
    }
}

namespace {
template <int I>
class Filler : public Component {
    TD_COMPONENT(Filler, Component)
public:
    template <class L>
    static void DeclareFields(L&) {}
};
class Marked {  // not a component: found by a cross cast
public:
    virtual ~Marked() = default;
};
class Base : public Component {
    TD_COMPONENT(Base, Component)
public:
    template <class L>
    static void DeclareFields(L&) {}
};
class Derived : public Base, public Marked {
    TD_COMPONENT(Derived, Base)
public:
    template <class L>
    static void DeclareFields(L&) {}
};
}  // namespace

// The searches remember which types are not what they look for; they must still find a derived
// type, a type reached by a cross cast and an exact type, whatever they turned down before, and
// however many types they turned down.
TEST_F(LifecycleTest, ComponentSearchesFindEveryMatchWhateverTheyTurnedDownBefore) {
    auto* plain = world.CreateObject("Plain");
    plain->AddComponent<Filler<0>>();
    plain->AddComponent<Base>();
    auto* busy = world.CreateObject("Busy");
    busy->AddComponent<Filler<1>>();
    busy->AddComponent<Filler<2>>();
    busy->AddComponent<Filler<3>>();
    busy->AddComponent<Filler<4>>();
    busy->AddComponent<Filler<5>>();
    busy->AddComponent<Filler<6>>();
    busy->AddComponent<Filler<7>>();
    busy->AddComponent<Filler<8>>();
    busy->AddComponent<Filler<9>>();
    auto* derived = busy->AddComponent<Derived>();
    auto* base = busy->AddComponent<Base>();
    for (int round = 0; round < 2; ++round) {  // the second round runs on what the first learned
        SCOPED_TRACE(round);
        EXPECT_EQ(plain->GetComponent<Derived>(), nullptr);
        EXPECT_EQ(plain->GetComponent<Marked>(), nullptr);
        EXPECT_EQ(busy->GetComponent<Derived>(), derived);
        EXPECT_EQ(busy->GetComponent<Base>(), static_cast<Base*>(derived)) << "the first that is a Base";
        EXPECT_EQ(busy->GetComponent<Marked>(), static_cast<Marked*>(derived));
        EXPECT_EQ(busy->GetComponents<Base>(), (std::vector<Base*>{derived, base}));
        EXPECT_EQ(busy->GetComponent<Filler<9>>(), busy->components()[9].get());
        EXPECT_EQ(plain->GetComponent<Filler<9>>(), nullptr);
        EXPECT_NE(plain->GetComponent<Base>(), nullptr);
    }
}
