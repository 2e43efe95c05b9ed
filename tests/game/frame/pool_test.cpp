/*
 * Checks how pooled units are made, handed out, returned and reused. A pool is fetched by name and
 * keeps one list per unit type; taking a unit prefers an idle one and creates a new one only when
 * none is left, and restoring it goes through the list that owns it. Units also move in the scene,
 * between a working parent and an inactive idle parent, and each test follows both the counts and
 * that move.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "engine/core/field_codecs.h"
#include "frame_fixture.h"
#include "game/frame/pool_comp.h"
#include "game/frame/singletons.h"

namespace td::test {
namespace {

// Counts its two initialisation phases, so a unit set up twice, by the pool and again by the
// engine, would show as a 2.
class Spark : public Pooled_BehaviorUnit {
    TD_COMPONENT(Spark, Pooled_BehaviorUnit)
  public:
    int firstInits = 0;
    int secondInits = 0;

  protected:
    void OnInitFirst() override { ++firstInits; }
    void OnInitSecond() override { ++secondInits; }
};

class Smoke : public Pooled_BehaviorUnit {
    TD_COMPONENT(Smoke, Pooled_BehaviorUnit)
};

// The length test comes first because the subtraction would wrap around for a string shorter than
// the tail.
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class PoolTest : public FrameTest {
  protected:
    PoolTest() {
        // Registered so that Instantiate copies it from a template.
        ComponentRegistry::Add<Spark>();
        // The pool is looked up by name, so another name gives a separate pool with its own lists,
        // which a later test relies on.
        pool = Singletons::Get<Pool_Comp>("Pool_Spark");
    }
    Pool_Comp* pool = nullptr;
};

TEST_F(PoolTest, UnitsAreMadeOnDemandAndReused) {
    Spark* a = pool->takeUnit<Spark>();
    Spark* b = pool->takeUnit<Spark>();
    Spark* c = pool->takeUnit<Spark>();
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->gameObject()->name(), "Spark_0") << "no template: named after the unit type";
    EXPECT_EQ(b->gameObject()->name(), "Spark_1");
    EXPECT_EQ(c->gameObject()->name(), "Spark_2");
    for (Spark* s : {a, b, c}) {
        EXPECT_EQ(s->firstInits, 1);
        EXPECT_EQ(s->secondInits, 1) << "fully initialised before it is handed out";
        EXPECT_EQ(s->state().InPool, Pool_Type::Work);
    }

    b->restore();
    EXPECT_EQ(b->state().InPool, Pool_Type::Idle);
    // The one idle unit is handed out again, so the total made stays at 3 and all three count as
    // working.
    EXPECT_EQ(pool->takeUnit<Spark>(), b);
    Pool_UnitList_Comp* list = pool->getList<Spark>();
    EXPECT_EQ(list->createdNum(), 3);
    EXPECT_EQ(list->workCount(), 3u);
    EXPECT_EQ(list->idleCount(), 0u);

    // The engine runs its own start steps in this frame, after the pool has already initialised
    // the units.
    Frames(1);
    EXPECT_EQ(b->firstInits, 1);
    EXPECT_EQ(b->secondInits, 1) << "the engine's own steps find nothing left to do";
}

TEST_F(PoolTest, IdleUnitsGoOutOldestRestoredFirst) {
    Spark* a = pool->takeUnit<Spark>();
    pool->takeUnit<Spark>();
    Spark* c = pool->takeUnit<Spark>();
    // C goes back before A although A was made first, so the order checked below is that of return
    // and not of creation.
    c->restore();
    a->restore();
    EXPECT_EQ(pool->takeUnit<Spark>(), c);
    EXPECT_EQ(pool->takeUnit<Spark>(), a);
    EXPECT_EQ(pool->getList<Spark>()->createdNum(), 3);
}

TEST_F(PoolTest, RestoringTwiceOrAnIdleOrNoUnitChangesNothing) {
    Spark* a = pool->takeUnit<Spark>();
    Pool_UnitList_Comp* list = pool->getList<Spark>();
    ScopedLogCapture log;
    a->restore();
    EXPECT_EQ(log->Count("???"), 2u) << "one line, and one more for the owning list";
    // The unit is already idle, so this and the two calls after it must leave one idle entry. A
    // second entry would later hand the same unit to two users.
    a->restore();
    list->restoreUnit(a);
    list->restoreUnit(nullptr);
    EXPECT_EQ(list->idleCount(), 1u);
    EXPECT_EQ(list->workCount(), 0u);

    // A unit of another list is not taken in.
    Spark* foreign = Singletons::Get<Pool_Comp>("Pool_Other")->takeUnit<Spark>();
    list->restoreUnit(foreign);
    EXPECT_EQ(list->idleCount(), 1u);
    EXPECT_EQ(foreign->state().InPool, Pool_Type::Work);

    // A unit without an owning list only writes its line.
    Spark* loose = GameObject::Create("Loose")->AddComponent<Spark>();
    log->Clear();
    loose->restore();
    EXPECT_EQ(log->Count("???"), 1u);
}

TEST_F(PoolTest, WorkingUnitsSitUnderWorkAndIdleOnesUnderTheInactiveIdle) {
    ASSERT_NE(pool->work(), nullptr);
    ASSERT_NE(pool->idle(), nullptr);
    EXPECT_EQ(pool->work()->gameObject()->name(), "work");
    EXPECT_EQ(pool->idle()->gameObject()->name(), "idle");
    EXPECT_FALSE(pool->idle()->gameObject()->activeSelf());
    EXPECT_TRUE(pool->work()->gameObject()->activeSelf());

    // Moves the pool away from the origin so that world and local positions differ. A unit that
    // kept its local position when changing parents would fail the check below.
    pool->transform()->SetPosition({10, 0, 0});
    Spark* s = pool->takeUnit<Spark>();
    EXPECT_EQ(s->transform()->parent(), pool->work());
    s->transform()->SetPosition({3, 4, 5});
    s->restore();
    EXPECT_EQ(s->transform()->parent(), pool->idle());
    // The unit is hidden by its inactive parent, which is why moving it back under the working
    // parent is enough to show it again.
    EXPECT_FALSE(s->gameObject()->activeInHierarchy());
    const glm::vec3 p = s->transform()->position();
    EXPECT_NEAR(p.x, 3, 1e-5);
    EXPECT_NEAR(p.y, 4, 1e-5);
    EXPECT_NEAR(p.z, 5, 1e-5);
    EXPECT_EQ(pool->takeUnit<Spark>(), s);
    EXPECT_EQ(s->transform()->parent(), pool->work());
    EXPECT_TRUE(s->gameObject()->activeInHierarchy());
}

TEST_F(PoolTest, TemplateCopiesAndListsPerUnitType) {
    // Set before the first unit is taken, so the very first one is already a copy. Only the start
    // and the end of its name are checked, not what instantiation puts between.
    GameObject* tmpl = world->CreateTemplateObject("FX_Spark");
    tmpl->AddComponent<Spark>();
    pool->getList<Spark>()->setTemplate(Ref<GameObject>(tmpl));
    Spark* s = pool->takeUnit<Spark>();
    ASSERT_NE(s, nullptr);
    const std::string name = s->gameObject()->name();
    EXPECT_EQ(name.rfind("FX_Spark", 0), 0u) << name;
    EXPECT_TRUE(EndsWith(name, "_0")) << name;
    // The copy brings its own Spark; adding another would leave two components on one object.
    EXPECT_EQ(s->gameObject()->GetComponents<Spark>().size(), 1u) << "the template's component is used";
    EXPECT_EQ(s->secondInits, 1);

    Smoke* smoke = pool->takeUnit<Smoke>();
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->gameObject()->name(), "Smoke_0") << "its own list and count";
    EXPECT_NE(static_cast<void*>(pool->getList<Smoke>()), static_cast<void*>(pool->getList<Spark>()));
}

// Gives the test a way to set the idle parent, which only a derived class can reach.
class PresetPool : public Pool_Comp {
    TD_COMPONENT(PresetPool, Pool_Comp)
  public:
    void SetIdle(Transform* t) { m_idle = Ref<Transform>(t); }
};

TEST_F(PoolTest, PresetParentsAreKept) {
    GameObject* holder = GameObject::Create("Holder");
    GameObject* work = GameObject::Create("MyWork", holder->transform());
    GameObject* idle = GameObject::Create("MyIdle", holder->transform());
    GameObject* go = GameObject::Create("Pool_Preset");
    go->SetActive(false);  // as a scene file does: fields first, then the object wakes up
    PresetPool* preset = go->AddComponent<PresetPool>();
    preset->m_work = Ref<Transform>(work->transform());
    preset->SetIdle(idle->transform());
    // Waking the object is when the pool would make its parents, so both fields have to be filled
    // before this line.
    go->SetActive(true);
    EXPECT_EQ(go->transform()->childCount(), 0) << "nothing made when both parents are set";
    EXPECT_TRUE(idle->activeSelf()) << "a preset idle parent keeps its active state";

    Spark* s = preset->takeUnit<Spark>();
    EXPECT_EQ(s->transform()->parent(), work->transform());
    s->restore();
    EXPECT_EQ(s->transform()->parent(), idle->transform());
}

TEST_F(PoolTest, DestroyedIdleUnitIsForgotten) {
    Spark* a = pool->takeUnit<Spark>();
    a->restore();
    // Destroyed at once and not at the end of the frame, so the list is left holding a dead entry
    // and the pointer must not be used again.
    DestroyImmediate(a->gameObject());
    Spark* b = pool->takeUnit<Spark>();
    ASSERT_NE(b, nullptr);
    // The dead unit is passed over and a new one made. Its number goes on from the total ever
    // created, so 0 is not given out again.
    EXPECT_EQ(b->gameObject()->name(), "Spark_1");
}

}  // namespace
}  // namespace td::test
