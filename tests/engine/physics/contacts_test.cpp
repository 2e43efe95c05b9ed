// Contacts: reported once when a pair starts touching, to every component of both objects, with
// the other collider and, for collisions, where and how fast; triggers against solids; contacts
// of objects that leave the world end silently; handlers may change the scene.
#include <algorithm>
#include <stdexcept>

#include "engine/core/log.h"
#include "physics_fixture.h"

using namespace td;
using namespace td::test;

TEST_F(PhysicsTest, CollisionBeginsOncePerPairAndReachesBothSides) {
    Ground();
    GameObject* box = Box("Box", {0, 2.5f, 0}, {1, 1, 1}, BodyKind::Dynamic);
    Frames(120);  // falls 2 m, lands, rests for a second and a half

    // Pairs are told in the order their colliders joined: the ground's side first.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Ground<-Box", "Box<-Ground"}));
    EXPECT_NEAR(Y(box), 0.5f, 0.02f) << "rests on the ground's top";

    // Each side sees the other: the box hit a static ground, the ground was hit by a body.
    auto boxSide = HeardBy("Box").at(0), groundSide = HeardBy("Ground").at(0);
    EXPECT_FALSE(boxSide.otherHasBody);
    EXPECT_TRUE(groundSide.otherHasBody);
    // Normals point from the other collider toward the one hearing it.
    EXPECT_GT(boxSide.normal.y, 0.99f);
    EXPECT_LT(groundSide.normal.y, -0.99f);
    EXPECT_NEAR(boxSide.point.y, 0.0f, 0.05f);
    // Falling 2 m gives about 6.3 m/s; the ground approaches the box upward, the box the ground downward.
    EXPECT_NEAR(boxSide.relativeVelocity.y, 6.26f, 0.4f);
    EXPECT_NEAR(groundSide.relativeVelocity.y, -6.26f, 0.4f);
}

TEST_F(PhysicsTest, PairThatSeparatesAndTouchesAgainIsReportedAgain) {
    Ground();
    GameObject* box = Box("Box", {0, 0.5f, 0}, {1, 1, 1}, BodyKind::Dynamic);
    Frames(30);
    ASSERT_EQ(HeardBy("Box").size(), 1u);
    // Lifted by hand: the pair separates, the box falls and lands again.
    box->transform()->SetPosition({0, 2, 0});
    Frames(5);
    EXPECT_EQ(HeardBy("Box").size(), 1u) << "in the air";
    Frames(60);
    EXPECT_EQ(HeardBy("Box").size(), 2u);
    EXPECT_EQ(HeardBy("Ground").size(), 2u);
}

namespace {
class Thrower : public Component {
    TD_COMPONENT(Thrower, Component)
  public:
    int calls = 0;
    void OnCollisionEnter(const Collision&) override {
        ++calls;
        throw std::runtime_error("boom");
    }
};
}  // namespace

TEST_F(PhysicsTest, EveryComponentOfBothObjectsHearsAndAThrowingOneStopsNobody) {
    Ground();
    GameObject* box = Box("Box", {0, 0.6f, 0}, {1, 1, 1}, BodyKind::Dynamic);
    // A component before a second log on the same object, which throws.
    auto* thrower = box->AddComponent<Thrower>();
    auto* second = box->AddComponent<ContactLog>();
    second->heard = &heard;
    ScopedLogCapture logs;
    Frames(30);
    EXPECT_EQ(thrower->calls, 1);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Ground<-Box", "Box<-Ground", "Box<-Ground"}));
    EXPECT_TRUE(logs->Contains(LogLevel::Error, "exception in OnCollisionEnter: boom"));
}

// Which pairs meet, by what each side is. A is placed inside B (or falls into it when dynamic).
struct PairCase {
    const char* name;
    BodyKind aBody;
    bool aTrigger;
    BodyKind bBody;
    bool bTrigger;
    bool triggers;    // both sides hear OnTriggerEnter
    bool collisions;  // both sides hear OnCollisionEnter
};

void PrintTo(const PairCase& c, std::ostream* os) {
    *os << c.name;
}

class PairKinds : public PhysicsTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(PairKinds, MeetOrNot) {
    const PairCase& c = GetParam();
    Physics::SetGravity({0, 0, 0});
    GameObject* b = Box("B", {0, 0, 0}, {2, 2, 2}, c.bBody, c.bTrigger);
    GameObject* a = Box("A", {0, 0.5f, 0}, {1, 1, 1}, c.aBody, c.aTrigger);
    Frames(3);
    std::vector<std::string> expected;
    if (c.triggers) expected = {"A<-B trigger", "B<-A trigger"};
    if (c.collisions) expected = {"A<-B", "B<-A"};
    std::vector<std::string> lines = Lines();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, expected);
    if (c.aBody == BodyKind::Dynamic && c.bTrigger) {
        EXPECT_NEAR(a->transform()->position().y, 0.5f, 1e-4f) << "a trigger never pushes";
    }
    (void)b;
}

INSTANTIATE_TEST_SUITE_P(
    Physics, PairKinds,
    ::testing::Values(
        PairCase{"StaticSolids", BodyKind::None, false, BodyKind::None, false, false, false},
        PairCase{"StaticTriggerOnStaticSolid", BodyKind::None, true, BodyKind::None, false, false, false},
        PairCase{"StaticTriggers", BodyKind::None, true, BodyKind::None, true, false, false},
        PairCase{"DynamicInStaticTrigger", BodyKind::Dynamic, false, BodyKind::None, true, true, false},
        PairCase{"DynamicInStaticSolid", BodyKind::Dynamic, false, BodyKind::None, false, false, true},
        PairCase{"KinematicInStaticSolid", BodyKind::Kinematic, false, BodyKind::None, false, false, false},
        PairCase{"KinematicTriggerInStaticSolid", BodyKind::Kinematic, true, BodyKind::None, false, true,
                 false},
        PairCase{"KinematicInStaticTrigger", BodyKind::Kinematic, false, BodyKind::None, true, true, false},
        PairCase{"DynamicInKinematic", BodyKind::Dynamic, false, BodyKind::Kinematic, false, false, true},
        PairCase{"DynamicInDynamic", BodyKind::Dynamic, false, BodyKind::Dynamic, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, DynamicBodyFallsThroughATriggerAndHearsItOnce) {
    Ground(-5);
    Box("Gate", {0, 0, 0}, {4, 0.2f, 4}, BodyKind::None, true);
    GameObject* box = Box("Box", {0, 2, 0}, {0.5f, 0.5f, 0.5f}, BodyKind::Dynamic);
    Frames(150);
    EXPECT_NEAR(Y(box), -4.75f, 0.02f) << "landed on the ground below the gate";
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Gate<-Box trigger", "Box<-Gate trigger", "Ground<-Box",
                                                 "Box<-Ground"}));
}

TEST_F(PhysicsTest, LayerMatrixDecidesWhichLayersMeet) {
    Physics::IgnoreLayerCollision(8, 9);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8)) << "the matrix is symmetric";
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 8));
    Ground(0, 9);
    GameObject* ghost = Box("Ghost", {-2, 1, 0}, {1, 1, 1}, BodyKind::Dynamic, false, 8);
    GameObject* solid = Box("Solid", {2, 1, 0}, {1, 1, 1}, BodyKind::Dynamic, false, 9);
    Frames(60);
    EXPECT_LT(Y(ghost), -1.0f) << "layer 8 falls through a layer-9 ground";
    EXPECT_NEAR(Y(solid), 0.5f, 0.02f);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Ground<-Solid", "Solid<-Ground"}));
    // Another change of the matrix refilters both layers' objects; what still touches goes on.
    Physics::IgnoreLayerCollision(9, 5);
    Frames(10);
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_NEAR(Y(solid), 0.5f, 0.02f);
}

TEST_F(PhysicsTest, IgnoringLayersLaterEndsTheirContactSilently) {
    Ground(0, 9);
    GameObject* box = Box("Box", {0, 0.5f, 0}, {1, 1, 1}, BodyKind::Dynamic, false, 8);
    Frames(10);
    ASSERT_EQ(heard.size(), 2u);
    Physics::IgnoreLayerCollision(8, 9, true);
    Frames(60);
    EXPECT_LT(Y(box), -2.0f) << "the ground no longer holds it";
    Physics::IgnoreLayerCollision(8, 9, false);
    Frames(1);
    EXPECT_EQ(heard.size(), 2u) << "nothing reported while ignored, and no end callback";
}

TEST_F(PhysicsTest, LayerMatrixBelongsToItsWorld) {
    Physics::IgnoreLayerCollision(3, 4);
    {
        World other;
        EXPECT_FALSE(Physics::GetIgnoreLayerCollision(3, 4)) << "a new world starts with every layer meeting";
    }
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(3, 4));
}

TEST_F(PhysicsTest, ChangingAnObjectsLayerRefiltersItsPairs) {
    Physics::IgnoreLayerCollision(8, 9);
    Ground(0, 9);
    GameObject* box = Box("Box", {0, 0.5f, 0}, {1, 1, 1}, BodyKind::Dynamic, false, 0);
    Frames(10);
    box->SetLayer(8);
    Frames(30);
    EXPECT_LT(Y(box), 0.0f);
}

TEST_F(PhysicsTest, InactiveOrDisabledCollidersTakeNoPart) {
    GameObject* inactive = Ground(0);
    inactive->SetActive(false);
    GameObject* disabled = Box("Slab", {0, -2.5f, 0}, {20, 1, 20});
    disabled->GetComponent<BoxCollider>()->SetEnabled(false);
    GameObject* box = Box("Box", {0, 1, 0}, {1, 1, 1}, BodyKind::Dynamic);
    Frames(60);
    EXPECT_LT(Y(box), -3.0f);
    EXPECT_TRUE(heard.empty());
    // Re-enabled, the slab catches the box once it is put above it again.
    disabled->GetComponent<BoxCollider>()->SetEnabled(true);
    box->transform()->SetPosition({0, -1.5f, 0});
    Frames(30);
    EXPECT_NEAR(Y(box), -1.5f, 0.02f);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Box<-Slab", "Slab<-Box"}));
}

TEST_F(PhysicsTest, DeactivatedObjectEndsItsContactsSilentlyAndStartsAfreshWhenBack) {
    Ground();
    GameObject* box = Box("Box", {0, 0.5f, 0}, {1, 1, 1}, BodyKind::Dynamic);
    Frames(10);
    ASSERT_EQ(heard.size(), 2u);
    box->SetActive(false);
    Frames(10);
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_NEAR(Y(box), 0.5f, 0.02f) << "an inactive body does not move";
    box->SetActive(true);
    Frames(2);
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"Ground<-Box", "Box<-Ground", "Ground<-Box", "Box<-Ground"}));
}

// Two figures of opposite sides meet: the first to hear of it takes both out, as the battle does.
TEST_F(PhysicsTest, HandlerThatDeactivatesBothEndsThePairForTheOtherSide) {
    Physics::SetGravity({0, 0, 0});
    GameObject* blue = Box("Blue", {-1, 0, 0}, {0.5f, 0.5f, 0.5f}, BodyKind::Dynamic, false, 8);
    GameObject* red = Box("Red", {1, 0, 0}, {0.5f, 0.5f, 0.5f}, BodyKind::Dynamic, false, 9);
    for (GameObject* go : {blue, red})
        go->GetComponent<ContactLog>()->onCollision = [blue, red](const Collision&) {
            blue->SetActive(false);
            red->SetActive(false);
        };
    blue->GetComponent<Rigidbody>()->SetVelocity({3, 0, 0});
    red->GetComponent<Rigidbody>()->SetVelocity({-3, 0, 0});
    Frames(60);
    ASSERT_EQ(heard.size(), 1u) << "only the first side hears it";
    EXPECT_EQ(heard[0].trigger, false);
    // Reused from the pool at new places, they do not remember each other.
    blue->transform()->SetPosition({-3, 0, 0});
    red->transform()->SetPosition({3, 0, 0});
    blue->SetActive(true);
    red->SetActive(true);
    Frames(5);
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(blue->GetComponent<Rigidbody>()->velocity(), glm::vec3(0)) << "back from the pool at rest";
}

TEST_F(PhysicsTest, HandlersMayDestroyAndCreateObjects) {
    Ground();
    GameObject* a = Box("A", {-2, 0.5f, 0}, {1, 1, 1}, BodyKind::Dynamic);
    Box("B", {2, 0.5f, 0}, {1, 1, 1}, BodyKind::Dynamic);
    GameObject* ground = world.Find("Ground");
    // The ground destroys A when A lands, and drops a new box from above for each landing.
    ground->GetComponent<ContactLog>()->onCollision = [&](const Collision& c) {
        if (c.gameObject->name() == "Spawned") return;
        if (c.gameObject == a) Destroy(a);
        Box("Spawned", {c.transform->position().x, 3, 5}, {1, 1, 1}, BodyKind::Dynamic);
    };
    Frames(5);
    EXPECT_EQ(world.Find("A"), nullptr);
    // The ground hears first and destroys A, so A's own side never hears the contact.
    EXPECT_TRUE(HeardBy("A").empty());
    EXPECT_EQ(HeardBy("B").size(), 1u);
    Frames(120);
    EXPECT_EQ(HeardBy("Spawned").size(), 2u) << "the spawned boxes take part from the next step";
}

// Layers that ignore themselves (a war's two crowds) keep their bodies apart in the broadphase;
// everything else must still meet them: the ground they stand on, the other crowd, a body
// falling onto them, a mover walking into them, and pairs that part and meet again.
TEST_F(PhysicsTest, CrowdLayersMeetEverythingButThemselves) {
    Physics::IgnoreLayerCollision(8, 8);
    Physics::IgnoreLayerCollision(9, 9);
    Ground();
    auto figure = [&](const char* name, float x, int layer) {
        GameObject* go = Box(name, {x, 0.1f, 0}, {0.1f, 0.2f, 0.1f}, BodyKind::Dynamic, false, layer);
        go->GetComponent<Rigidbody>()->constraints =
            RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ;
        return go;
    };
    GameObject* blueA = figure("BlueA", 0, 8);
    figure("BlueB", 0.05f, 8);  // overlapping its own side: ignored
    GameObject* red = figure("Red", 3, 9);
    Frames(30);
    EXPECT_NEAR(Y(blueA), 0.1f, 0.005f) << "crowd bodies stand on the ground";
    EXPECT_NEAR(Y(red), 0.1f, 0.005f);
    EXPECT_TRUE(HeardBy("BlueB").size() == 1 && HeardBy("BlueB")[0].other == "Ground");

    // The red figure walks into the blue ones, by hand, as the war's figures do.
    for (int i = 0; i < 120 && HeardBy("Red").size() < 2; ++i) {
        red->transform()->Translate({-0.05f, 0, 0}, Space::World);
        Frames(1);
    }
    auto redHeard = HeardBy("Red");
    ASSERT_GE(redHeard.size(), 2u);
    EXPECT_EQ(redHeard[1].other.rfind("Blue", 0), 0u) << "met a blue figure";

    // Something of another layer falls onto a crowd body, and a mover walks into the others.
    figure("BlueC", -3, 8);
    Box("Crate", {-3, 1.5f, 0}, {0.3f, 0.3f, 0.3f}, BodyKind::Dynamic);
    auto* walker = world.CreateObject("Walker");
    walker->transform()->SetPosition({0, 0.6f, -2});
    auto* cc = walker->AddComponent<CharacterController>();
    cc->height = 1.2f;
    cc->radius = 0.2f;
    auto* log = walker->AddComponent<ContactLog>();
    log->heard = &heard;
    Frames(60);
    for (int i = 0; i < 60; ++i) {
        cc->Move({0, 0, 0.05f});
        Frames(1);
    }
    bool crateMetCrowd = false, walkerMetCrowd = false;
    for (const auto& h : heard) {
        if (h.self == "Crate" && h.other == "BlueC") crateMetCrowd = true;
        if (h.self == "Walker" && h.other.rfind("Blue", 0) == 0) walkerMetCrowd = true;
    }
    EXPECT_TRUE(crateMetCrowd);
    EXPECT_TRUE(walkerMetCrowd);
    EXPECT_LT(walker->transform()->position().z, 0.0f) << "the blue figures stopped the walker";
    for (const auto& h : HeardBy("BlueA")) EXPECT_NE(h.other, "BlueB");
}

// Objects that leave the world hand their bookkeeping to the next to join: a static box joining
// after a falling body left must stay a static box, and the body, back, must fall on from where
// it was as a body of its own.
TEST_F(PhysicsTest, AnObjectJoiningAfterAnotherLeftInheritsNothingOfIt) {
    Ground();
    GameObject* faller = Box("Faller", {3, 5, 0}, {1, 1, 1}, BodyKind::Dynamic);
    Frames(10);
    const float left = Y(faller);
    ASSERT_LT(left, 5.f);
    faller->SetActive(false);
    GameObject* shelf = Box("Shelf", {-3, 2, 0}, {2, 0.2f, 2});  // joins in the faller's place
    GameObject* dropped = Box("Dropped", {-3, 3, 0}, {0.5f, 0.5f, 0.5f}, BodyKind::Dynamic);
    Frames(60);
    EXPECT_EQ(Y(shelf), 2.f) << "no body of the faller's";
    EXPECT_NEAR(Y(dropped), 2.1f + 0.25f, 0.03f) << "the shelf is solid";
    EXPECT_NEAR(Y(faller), left, 1e-6f) << "an inactive body does not move";
    faller->SetActive(true);
    Frames(60);
    EXPECT_NEAR(Y(faller), 0.5f, 0.03f) << "back, it falls on to the ground";
    EXPECT_EQ(Y(shelf), 2.f);
}
