// Lifecycle, frame order, activation, destruction and null references.
#include <gtest/gtest.h>

#include <map>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/field_codecs.h"
#include "engine/core/world.h"

using namespace td;

namespace {
// Shared log that the callbacks, systems and destructors below append to; the tests compare it
// entry by entry, so it checks order as well as occurrence. It outlives a single test, which is
// why SetUp empties it, and tests clear it again to drop the noise of their own setup.
std::vector<std::string> g_calls;

// Writes "<tag>.<callback>" for each lifecycle callback. The tag is read when the callback runs:
// on an active object Awake and OnEnable fire inside AddComponent, so they log the default "p"
// even if the test sets a tag on the next line. On an inactive object they fire later and show the
// new tag.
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
        // Thrown after the log entry, so a throwing Update still leaves its ".Update" line behind.
        if (throwInUpdate) throw std::runtime_error("boom");
        // Asks for the destruction of the object whose Update is on the stack. This relies on
        // Destroy being deferred: the component has to exist until this call has returned.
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

// Marks where the two system phases fall among the component callbacks of a frame.
class OrderSystem : public WorldSystem {
public:
    void Physics(float) override { g_calls.push_back("physics"); }
    void Animate(float) override { g_calls.push_back("animate"); }
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs before each test of the fixture, so within one run of the binary the same type is
        // registered again and again and the registry has to accept that.
        ComponentRegistry::Add<Probe>();
        // Time is reached through static calls, not through the world, so a new World alone would
        // not start the clock afresh.
        Time::Reset();
        g_calls.clear();
    }
    // A new fixture object, and with it a new World, is made for each test. It is destroyed after
    // the test body has returned, so it outlives the locals of that body.
    World world;
};
}  // namespace

TEST_F(LifecycleTest, AwakeAndEnableAtOnceStartBeforeFirstUpdateInFrameOrder) {
    OrderSystem sys;
    world.AddSystem(&sys);
    auto* go = world.CreateObject("A");
    auto* p = go->AddComponent<Probe>();
    // Both callbacks have run by the time AddComponent returns; no Tick was needed.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
    g_calls.clear();
    world.Tick(1 / 60.f);
    // Start comes ahead of even the physics phase, so a component is started before the systems
    // first run in its frame. Update lies between physics and animate, and LateUpdate sees the
    // animated state.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p.Start", "physics", "p.Update", "animate", "p.LateUpdate"}));
    g_calls.clear();
    world.Tick(1 / 60.f);
    // The same frame without Start, which is given once per component.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"physics", "p.Update", "animate", "p.LateUpdate"}));
    (void)p;
    // The world was handed a plain pointer to a local. It outlives this function, so the system
    // has to be taken out before it goes out of scope.
    world.RemoveSystem(&sys);
}

TEST_F(LifecycleTest, InactiveObjectsGetNothingUntilActivated) {
    auto* parent = world.CreateObject("Parent");
    // Switched off before the child exists, so the Probe is added to an object that is already
    // inactive in the hierarchy and AddComponent must hold back Awake.
    parent->SetActive(false);
    auto* child = world.CreateObject("Child", parent->transform());
    child->AddComponent<Probe>();
    world.Tick(0.1f);
    EXPECT_TRUE(g_calls.empty());
    // The child was never switched off itself; the result comes from its parent.
    EXPECT_FALSE(child->activeInHierarchy());
    parent->SetActive(true);
    // Activation reaches down to the child and delivers the held-back Awake followed by OnEnable,
    // inside SetActive and not at the next Tick.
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
    // Not owned. Null means the component only logs.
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
    // The order of the two adds matters: Shower stands before the Probe on the same object, so the
    // inner hierarchy is shown while the outer walk still has its own Probe and both children
    // ahead of it. Outer is inactive here, so `other` is set before OnEnable can read it.
    outer->AddComponent<Shower>()->other = inner;
    outer->AddComponent<Probe>()->tag = "outer";
    for (const char* name : {"a", "b"})
        world.CreateObject(name, outer->transform())->AddComponent<Probe>()->tag = name;
    g_calls.clear();
    outer->SetActive(true);
    // The nested walk has to finish before the outer one resumes: one entry from Shower, 40 kids
    // with two entries each, then outer, a and b with two each, 87 in all. An entry lost or
    // doubled means one walk disturbed the other's list.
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
    // Parent first, then the children in creation order. Inner was shown by outer but is not its
    // child, so its 40 probes stay enabled and log nothing.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"outer.OnDisable", "a.OnDisable", "b.OnDisable"}));
}

TEST_F(LifecycleTest, MovingIntoTheTemplateSpaceDisablesTheWholeHierarchy) {
    auto* parent = world.CreateObject("Parent");
    parent->AddComponent<Probe>()->tag = "parent";
    auto* child = world.CreateObject("Child", parent->transform());
    child->AddComponent<Probe>()->tag = "child";
    world.Tick(0.1f);
    // A template object lives outside the running scene, so whatever is parented to it leaves the
    // scene too.
    GameObject* shelf = world.CreateTemplateObject("Shelf");
    g_calls.clear();
    parent->transform()->SetParent(shelf->transform());
    // OnDisable is delivered inside SetParent, to the moved object and then to its descendant.
    // Nobody called SetActive; the change of place alone does it.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"parent.OnDisable", "child.OnDisable"}));
    g_calls.clear();
    world.Tick(0.1f);
    EXPECT_TRUE(g_calls.empty()) << "nothing outside the scene runs";
}

TEST_F(LifecycleTest, DisabledComponentSkipsUpdateButKeepsAwake) {
    auto* go = world.CreateObject("A");
    auto* p = go->AddComponent<Probe>();
    // Disabled before the first Tick, so Awake and OnEnable have been delivered but Start is still
    // owed.
    p->SetEnabled(false);
    g_calls.clear();
    world.Tick(0.1f);
    EXPECT_TRUE(g_calls.empty());
    p->SetEnabled(true);
    world.Tick(0.1f);
    // Enabling brings OnEnable at once but no second Awake. The Start that was owed arrives in the
    // first frame in which the component is enabled.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p.OnEnable", "p.Start", "p.Update", "p.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredAndRefsReadNull) {
    auto* go = world.CreateObject("A");
    auto* child = world.CreateObject("Child", go->transform());
    auto* p = child->AddComponent<Probe>();
    // A Ref can be asked in two ways: as a bool it turns false as soon as destruction is
    // requested, while Get() still gives the pointer until the object is really removed. Code that
    // needs a live object has to test the bool.
    Ref<GameObject> rgo(go);
    Ref<Probe> rp(p);
    ObjectHandle oldHandle = p->Handle();
    world.Tick(0.1f);
    g_calls.clear();
    // Only the parent is named, but the child and its Probe are marked along with it.
    world.Destroy(go);
    EXPECT_FALSE(rgo) << "a destroyed object reads as null at once";
    EXPECT_FALSE(rp) << "its children's components too";
    EXPECT_NE(rgo.Get(), nullptr) << "but it still exists until the end of the frame";
    world.Tick(0.1f);
    EXPECT_EQ(rgo.Get(), nullptr);
    EXPECT_EQ(rp.Get(), nullptr);
    // No Update or LateUpdate appears, although the object still existed when this Tick began:
    // once marked, it takes no further part in the frame. OnDisable precedes OnDestroy.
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
    // No Tick in between: the immediate form removes the object before it returns.
    EXPECT_EQ(ra.Get(), nullptr);
    auto* b = world.CreateObject("B");
    Ref<GameObject> rb(b);
    world.Destroy(b, 0.5f);
    for (int i = 0; i < 20; ++i) world.Tick(0.02f);  // 0.4 s
    EXPECT_TRUE(rb);
    // Six more steps bring the total to 26 * 0.02 = 0.52 s, just past the 0.5 s delay. The 20
    // steps before stopped at 0.4 s, clear of the limit, so rounding in the summed time cannot tip
    // either check.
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
    // The message names the component's type and the object's name, not the tag, so the culprit
    // can be found in a scene.
    EXPECT_TRUE(log->Contains(LogLevel::Error, "Probe on 'Bad'"));
    EXPECT_TRUE(log->Contains("boom"));
    // The throw in a's Update neither stops b, which comes after it, nor switches a off: a still
    // receives LateUpdate in the same frame.
    EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "b.Update"), g_calls.end());
    EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "a.LateUpdate"), g_calls.end());
}

TEST_F(LifecycleTest, SelfDestroyDuringUpdateIsSafe) {
    auto* a = world.CreateObject("A")->AddComponent<Probe>();
    a->destroySelfInUpdate = true;
    Ref<Probe> ra(a);
    world.Tick(0.1f);
    // One Tick covers it all: Start, the Update that asks for destruction, and the removal at the
    // end of that same frame.
    EXPECT_EQ(ra.Get(), nullptr);
}

TEST_F(LifecycleTest, SceneLoadKeepsPersistentObjectsAtEndOfFrame) {
    // Stands in for real scene files: it receives the requested name and fills the world with one
    // object named after it, so the last checks can tell that it ran and for which scene. True
    // reports success.
    world.SetSceneBuilder([](World& w, const std::string& name) {
        w.CreateObject("FromScene_" + name);
        return true;
    });
    auto* keep = world.CreateObject("Keep");
    world.DontDestroyOnLoad(keep);
    world.CreateObject("Drop");
    // Only records the request. Objects of the old scene stay findable until the Tick below
    // reaches its end.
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
    // The path is relative to the object asked and does not contain its own name.
    EXPECT_EQ(root->FindChild("AdSkinBtn/Icon"), p->gameObject());
    EXPECT_EQ(root->transform()->Find("AdSkinBtn/Missing"), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Probe>(), p);
    // The search upwards begins with the component's own object, so a component can find itself.
    EXPECT_EQ(p->GetComponentInParent<Probe>(), p);
    EXPECT_EQ(world.FindObjectOfType<Probe>(), p);
    btn->SetActive(false);
    // Only the button was switched off, but Icon beneath it is inactive in the hierarchy and is
    // skipped. Passing true takes inactive objects in.
    EXPECT_EQ(root->GetComponentInChildren<Probe>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Probe>(true), p);
    EXPECT_EQ(root->FindChild("AdSkinBtn/Icon"), p->gameObject()) << "paths find inactive children";
}

namespace {
class OtherSystem : public WorldSystem {};
// Also an OrderSystem, so a lookup by the base type has a match that is not of exactly that type.
class DerivedOrderSystem : public OrderSystem {};
// Not a WorldSystem itself: found by a cross cast from the system that also is one.
class Steppable {
public:
    virtual ~Steppable() = default;
};
// Steppable is the second base and lies at another address than the WorldSystem part, so a lookup
// has to return a properly cast pointer and not the stored one reinterpreted.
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
    // The null remembered two lines earlier must not survive AddSystem.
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
    // With the first match gone the next one in order takes over. A remembered pointer to
    // `derived` would be stale here.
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
        // `other` has already left the first world, and what that world remembers about its type
        // must not leak into this one.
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
        // A moved-from std::function may hold anything, so it is emptied explicitly. This has to
        // happen before the call, because the step can re-enter OnEnable.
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
    // One change made in the middle of the walk, with the exact log expected from it. A null step
    // changes nothing and gives the undisturbed order.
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
             // Parked is inactive, so A becomes inactive through its new parent: a1, already
             // enabled, gets OnDisable, while a2 and c have not been reached and get nothing, not
             // even Awake. B is still under Root and is activated as usual.
             a->transform()->SetParent(parked->transform(), false);
         },
         {"a1.Awake", "a1.OnEnable", "step", "a1.OnDisable", "b.Awake", "b.OnEnable"}},
        {"the root, shown again at once",
         [](GameObject* root, GameObject*, GameObject*, GameObject*) {
             root->SetActive(false);
             // Starts a second walk inside the first. It enables a1 again without Awake, logs
             // "step" a second time with nothing left to run, and goes on through a2, c and b. The
             // first walk then finds them all done and must add no entries.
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
        // The three adds on A fix the order a1, step, a2. The callback therefore strikes when one
        // Probe is enabled and the other is still untouched.
        a->AddComponent<Probe>()->tag = "a1";
        auto* step = a->AddComponent<Interrupter>();
        a->AddComponent<Probe>()->tag = "a2";
        auto* c = world.CreateObject("C", a->transform());
        c->AddComponent<Probe>()->tag = "c";
        world.CreateObject("B", root->transform())->AddComponent<Probe>()->tag = "b";
        // Capturing k by reference is enough, since `cases` outlives the objects of this round.
        if (k.step) step->step = [&k, root, a, c, parked] { k.step(root, a, c, parked); };
        g_calls.clear();
        root->SetActive(true);
        EXPECT_EQ(g_calls, k.want);
        world.DestroyImmediate(root);
        // Parked has to go as well: in the case that moves A, A and C now hang under it and are
        // not destroyed with Root.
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
    // Holds neither a Derived nor a Marked. Asking it first makes the searches turn down Base,
    // which must not spoil the later search of an object that has a Derived.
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
    // Added before the plain Base, so the first match for Base is an object of the derived type
    // and not the exact one.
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
        // Entry 0 is taken when the object is created, so Filler<1> is entry 1 and Filler<9> entry
        // 9. The search gets there only after passing the eight other fillers.
        EXPECT_EQ(busy->GetComponent<Filler<9>>(), busy->components()[9].get());
        EXPECT_EQ(plain->GetComponent<Filler<9>>(), nullptr);
        EXPECT_NE(plain->GetComponent<Base>(), nullptr);
    }
}

namespace {
// Notes its destruction, to see when the memory of a destroyed object goes.
class Mortal : public Component {
    TD_COMPONENT(Mortal, Component)
public:
    std::string tag = "m";
    // No other callback is overridden, so in these tests an entry in the log means that memory was
    // released, not merely that the object left the scene.
    ~Mortal() override { g_calls.push_back("~" + tag); }
    template <class L>
    static void DeclareFields(L&) {}
};

// A root with two children of two and one children of their own; each object carries a Mortal
// (and the first child a second one). Returns the root; `labels` maps each handle index made to
// what it belongs to.
GameObject* BuildMortals(World& world, std::map<uint32_t, std::string>& labels) {
    // Makes an object with a Mortal and labels its three handles: the object's, its transform's
    // and the Mortal's. Six objects make 18 labels, and the extra Mortal on `a` makes 19.
    auto make = [&](const std::string& name, GameObject* parent) {
        GameObject* go = world.CreateObject(name, parent ? parent->transform() : nullptr);
        go->AddComponent<Mortal>()->tag = name;
        labels[go->Handle().index] = name;
        labels[go->transform()->Handle().index] = name + ".t";
        labels[go->components().back()->Handle().index] = name + ".m";
        return go;
    };
    GameObject* root = make("r", nullptr);
    GameObject* a = make("a", root);
    a->AddComponent<Mortal>()->tag = "a2";
    labels[a->components().back()->Handle().index] = "a.m2";
    make("aa", a);
    GameObject* b = make("b", root);
    make("ba", b);
    make("bb", b);
    return root;
}

// What a destroyed hierarchy leaves behind: its destructors' order, and which of its handle
// slots the objects made right after it take, in turn.
struct Remains {
    std::vector<std::string> destructors;
    std::vector<std::string> reusedSlots;
};

// Runs the same destruction either at once or through the end of the frame and returns what could
// be observed, so the caller can compare the two ways.
Remains DestroyMortals(World& world, bool atFrameEnd) {
    std::map<uint32_t, std::string> labels;
    GameObject* root = BuildMortals(world, labels);
    g_calls.clear();
    Remains out;
    if (atFrameEnd) {
        Ref<GameObject> ref(root);
        world.Destroy(root);
        world.Tick(0.02f);
        EXPECT_FALSE(ref) << "gone from the scene at the end of the frame";
        // Counts objects, not components: six, although they carry seven Mortals.
        EXPECT_EQ(world.buriedCount(), 6u);
        EXPECT_TRUE(g_calls.empty()) << "its memory waits";
    } else {
        world.DestroyImmediate(root);
        out.destructors = g_calls;
    }
    // The slots freed are taken again last freed first, whenever the memory goes.
    std::vector<GameObject*> fresh;
    // Each new object takes at least two handles, its own and its transform's. With 19 labels this
    // makes 19 / 2 + 1 = 10 objects and 20 handles, enough to draw out all the freed slots.
    for (size_t i = 0; i < labels.size() / 2 + 1; ++i) fresh.push_back(world.CreateObject("new"));
    for (GameObject* go : fresh)
        for (ObjectHandle h : {go->Handle(), go->transform()->Handle()})
            if (auto it = labels.find(h.index); it != labels.end()) out.reusedSlots.push_back(it->second);
    if (atFrameEnd) {
        world.Tick(0.02f);
        // The two checks fit a budget of 3 to 6 objects a frame: a smaller one would leave some
        // after the second Tick, a larger one would take this unsigned subtraction below zero.
        EXPECT_EQ(world.buriedCount(), 6u - World::kGraveyardBudget) << "a few a frame";
        world.Tick(0.02f);
        EXPECT_EQ(world.buriedCount(), 0u);
        out.destructors = g_calls;
    }
    // Clears the world for the next call. These objects carry no Mortal, and the destructor log
    // has already been copied.
    for (GameObject* go : fresh) world.DestroyImmediate(go);
    return out;
}
}  // namespace

TEST_F(LifecycleTest, ObjectsDestroyedAtFrameEndAreFreedLaterAsTheyWouldHaveBeenAtOnce) {
    const Remains now = DestroyMortals(world, false);
    // Children go before their parent and siblings in creation order, while the components of one
    // object go last added first: "~a2" before "~a".
    EXPECT_EQ(now.destructors, (std::vector<std::string>{"~aa", "~a2", "~a", "~ba", "~bb", "~b", "~r"}));
    EXPECT_EQ(now.reusedSlots.size(), 19u);
    const Remains later = DestroyMortals(world, true);
    EXPECT_EQ(later.destructors, now.destructors);
    EXPECT_EQ(later.reusedSlots, now.reusedSlots);
}

TEST_F(LifecycleTest, BuriedObjectsAreFreedBeforeASceneIsReplacedAndWithTheWorld) {
    // Runs inside LoadSceneNow, so the check in it proves that the graveyard is emptied before the
    // new scene is built and not after.
    world.SetSceneBuilder([](World&, const std::string&) {
        EXPECT_EQ(World::Current().buriedCount(), 0u);
        return true;
    });
    std::map<uint32_t, std::string> labels;
    world.Destroy(BuildMortals(world, labels));
    world.Tick(0.02f);
    // Without something buried the rest would prove nothing, so the test stops here if the Tick
    // has already freed it all.
    ASSERT_GT(world.buriedCount(), 0u);
    g_calls.clear();
    EXPECT_TRUE(world.LoadSceneNow("Next"));
    // One entry for each of the seven Mortals, with no Tick since the burial: the load ignores the
    // budget per frame.
    EXPECT_EQ(g_calls.size(), 7u);
    g_calls.clear();
    {
        World inner;
        inner.Destroy(BuildMortals(inner, labels));
        inner.Tick(0.02f);
        ASSERT_GT(inner.buriedCount(), 0u);
        // Last statement before `inner` is destroyed, so what the log holds afterwards comes from
        // the World's destructor alone.
        g_calls.clear();
    }
    EXPECT_EQ(g_calls.size(), 7u) << "a world's graveyard goes with it";
}
