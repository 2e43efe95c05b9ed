// The character mover: landing and staying on the ground, sliding along walls, climbing low
// ledges, crossing seams between road pieces, trigger contacts with what it passes through,
// collision contacts with what it runs into, and doing nothing while disabled.
#include "physics_fixture.h"

using namespace td;
using namespace td::test;

namespace {

// A runner like the game's: 2 tall, radius 0.5, feet at the object's origin.
class MoverTest : public PhysicsTest {
  protected:
    GameObject* runner = nullptr;
    CharacterController* cc = nullptr;
    float verticalSpeed = 0;

    void MakeRunner(const glm::vec3& at) {
        runner = world.CreateObject("Runner");
        runner->transform()->SetPosition(at);
        runner->AddComponent<ContactLog>()->heard = &heard;
        cc = runner->AddComponent<CharacterController>();
        cc->center = {0, 1, 0};
    }
    // One frame of the runner's own motion: velocity with gravity, moved by velocity * dt, then
    // the frame's physics step.
    CollisionFlags Frame(const glm::vec3& horizontalSpeed, float gravity = 20) {
        if (cc->isGrounded()) verticalSpeed = 0;
        verticalSpeed -= gravity * kDt;
        CollisionFlags f = cc->Move((horizontalSpeed + glm::vec3(0, verticalSpeed, 0)) * kDt);
        Frames(1);
        return f;
    }
    glm::vec3 At() const { return runner->transform()->position(); }
};

}  // namespace

TEST_F(MoverTest, LandsAndStaysOnTheGroundASkinAboveIt) {
    Ground();
    MakeRunner({0, 1, 0});
    for (int i = 0; i < 60; ++i) Frame({0, 0, 0});
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(At().y, cc->skinWidth, 1e-3f);
    // Running on, every frame stays grounded at the same height.
    for (int i = 0; i < 120; ++i) {
        CollisionFlags f = Frame({0, 0, 3});
        ASSERT_TRUE(HasFlag(f, CollisionFlags::Below)) << "frame " << i;
        ASSERT_NEAR(At().y, cc->skinWidth, 1e-3f) << "frame " << i;
    }
    EXPECT_NEAR(At().z, 6.0f, 1e-3f);
    EXPECT_NEAR(cc->velocity().z, 3.0f, 1e-3f);
}

TEST_F(MoverTest, CrossesTheSeamsBetweenRoadPiecesWithoutCatching) {
    for (int i = 0; i < 4; ++i) Box("Piece" + std::to_string(i), {0, -0.5f, float(i) * 4}, {4, 1, 4});
    MakeRunner({0, 0.1f, -1});
    for (int i = 0; i < 180; ++i) Frame({0.3f, 0, 4});
    EXPECT_NEAR(At().z, -1 + 12.0f, 1e-3f);
    EXPECT_NEAR(At().x, 0.9f, 1e-3f);
    EXPECT_TRUE(cc->isGrounded());
}

TEST_F(MoverTest, SlidesAlongAWallItRunsInto) {
    Ground();
    Box("Wall", {2.5f, 1.5f, 0}, {1, 3, 20});  // its face at x = 2
    MakeRunner({0, 0.08f, 0});
    bool sides = false;
    for (int i = 0; i < 60; ++i) sides |= HasFlag(Frame({6, 0, 6}), CollisionFlags::Sides);
    EXPECT_TRUE(sides);
    // Up to a skin off the wall, never in it.
    EXPECT_LT(At().x, 2 - cc->radius);
    EXPECT_GT(At().x, 2 - cc->radius - cc->skinWidth - 1e-3f);
    EXPECT_NEAR(At().z, 6.0f, 0.05f) << "the motion along the wall goes on";
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"Ground<-Runner", "Runner<-Ground", "Wall<-Runner", "Runner<-Wall"}));
}

struct LedgeCase {
    float height;
    bool climbs;
};
void PrintTo(const LedgeCase& c, std::ostream* os) {
    *os << c.height;
}
class MoverLedges : public MoverTest, public ::testing::WithParamInterface<LedgeCase> {};

TEST_P(MoverLedges, ClimbsOnlyUpToItsStepOffset) {
    Ground();
    float h = GetParam().height;
    Box("Ledge", {0, h / 2, 3}, {4, h, 2});  // its near face at z = 2
    MakeRunner({0, 0.08f, 0});
    for (int i = 0; i < 60; ++i) Frame({0, 0, 3});
    if (GetParam().climbs) {
        EXPECT_NEAR(At().z, 3.0f, 0.01f);
        EXPECT_NEAR(At().y, h + cc->skinWidth, 0.01f);
    } else {
        EXPECT_LE(At().z, 2 - cc->radius + 1e-3f);
        EXPECT_GT(At().z, 2 - cc->radius - cc->skinWidth - 1e-3f);
        EXPECT_NEAR(At().y, cc->skinWidth, 1e-3f) << "still on the ground, not perched on the edge";
        EXPECT_TRUE(cc->isGrounded());
    }
}
INSTANTIATE_TEST_SUITE_P(Physics, MoverLedges,
                         ::testing::Values(LedgeCase{0.2f, true}, LedgeCase{0.6f, false}));

TEST_F(MoverTest, FallsOffALedgeAndLandsBelow) {
    Box("High", {0, 1.5f, 0}, {4, 1, 4});  // top at 2, edge at z = 2
    Box("Low", {0, -0.5f, 6}, {4, 1, 8});
    MakeRunner({0, 2.08f, 0});
    for (int i = 0; i < 90; ++i) Frame({0, 0, 3});
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(At().y, cc->skinWidth, 1e-3f);
    EXPECT_NEAR(At().z, 4.5f, 1e-3f);
}

TEST_F(MoverTest, PassingThroughAThinGateTriggersBothSidesOnce) {
    Ground();
    // Gates are thin triggers; at 120 units per second the runner crosses one within a frame.
    Box("GateSlow", {0, 1, 3}, {3, 2, 0.1f}, BodyKind::None, true);
    Box("GateFast", {0, 1, 12}, {3, 2, 0.1f}, BodyKind::None, true);
    MakeRunner({0, 0.08f, 0});
    for (int i = 0; i < 60; ++i) Frame({0, 0, 4});
    for (int i = 0; i < 5; ++i) Frame({0, 0, 120});
    ASSERT_GT(At().z, 13.0f);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Ground<-Runner", "Runner<-Ground",
                                                 "GateSlow<-Runner trigger", "Runner<-GateSlow trigger",
                                                 "GateFast<-Runner trigger", "Runner<-GateFast trigger"}));
}

TEST_F(MoverTest, StandingInATriggerIsOneContact) {
    Ground();
    Box("Finish", {0, 1, 0}, {4, 2, 4}, BodyKind::None, true);
    MakeRunner({0, 0.08f, 0});
    for (int i = 0; i < 30; ++i) Frame({0, 0, 0});
    cc->SetEnabled(false);  // the finish turns the mover off and moves the runner by hand
    for (int i = 0; i < 30; ++i) {
        runner->transform()->Translate({0, 0, 0.01f}, Space::World);
        Frames(1);
    }
    EXPECT_EQ(HeardBy("Finish").size(), 1u);
}

TEST_F(MoverTest, RunningIntoASolidPlateTellsBoth) {
    Ground();
    GameObject* plate = Box("Plate", {0, 1, 3}, {2, 2, 0.2f});
    MakeRunner({0, 0.08f, 0});
    for (int i = 0; i < 90; ++i) Frame({0, 0, 3});
    EXPECT_NEAR(At().z, 3 - 0.1f - cc->radius - cc->skinWidth, 0.01f) << "stopped by the plate";
    auto plateHeard = HeardBy("Plate");
    ASSERT_EQ(plateHeard.size(), 1u) << "pushing on is one contact";
    EXPECT_FALSE(plateHeard[0].otherHasBody) << "a mover is no body";
    EXPECT_NEAR(plateHeard[0].relativeVelocity.z, 3.0f, 0.01f) << "the runner came at 3 units per second";
    EXPECT_GT(plateHeard[0].normal.z, 0.99f) << "from the runner toward the plate";
    auto runnerHeard = HeardBy("Runner");
    ASSERT_EQ(runnerHeard.size(), 2u);
    EXPECT_EQ(runnerHeard[1].other, "Plate");
    EXPECT_LT(runnerHeard[1].normal.z, -0.99f) << "from the plate toward the runner";
    EXPECT_NEAR(runnerHeard[1].relativeVelocity.z, -3.0f, 0.01f);
    (void)plate;
}

TEST_F(MoverTest, DisabledMoverNeitherMovesNorTouches) {
    Ground();
    Box("Gate", {0, 1, 3}, {3, 2, 0.1f}, BodyKind::None, true);
    MakeRunner({0, 0.08f, 0});
    Frames(1);
    heard.clear();
    cc->SetEnabled(false);
    EXPECT_EQ(cc->Move({0, 0, 5}), CollisionFlags::None);
    EXPECT_EQ(At(), glm::vec3(0, 0.08f, 0));
    EXPECT_FALSE(cc->isGrounded());
    // Moved past the gate by hand while disabled: no contact, and bodies fall through it.
    runner->transform()->SetPosition({0, 0.08f, 3});
    GameObject* box = Box("Box", {0, 3, 3}, {0.2f, 0.2f, 0.2f}, BodyKind::Dynamic);
    Frames(60);
    EXPECT_NEAR(Y(box), 0.1f, 0.02f) << "nothing of the runner is left to land on";
    for (auto& h : heard) EXPECT_NE(h.self, "Runner");
    EXPECT_EQ(HeardBy("Gate").size(), 1u) << "only the falling box";
    // Enabled again, it moves and meets again.
    cc->SetEnabled(true);
    cc->Move({0, 0, 1});
    EXPECT_NEAR(At().z, 4.0f, 1e-4f);
}

TEST_F(MoverTest, TeleportedByHandMovesOnFromThere) {
    Ground();
    MakeRunner({0, 0.08f, 0});
    for (int i = 0; i < 10; ++i) Frame({0, 0, 3});
    runner->transform()->SetPosition({5, 0.08f, -5});  // the level is reset
    for (int i = 0; i < 60; ++i) Frame({0, 0, 3});
    EXPECT_NEAR(At().x, 5.0f, 1e-4f);
    EXPECT_NEAR(At().z, -2.0f, 1e-3f);
}

TEST_F(MoverTest, BodiesLandOnTheMoverAndBothHearIt) {
    Ground();
    MakeRunner({0, 0.08f, 0});
    Frames(1);
    heard.clear();
    GameObject* box = Box("Box", {0.2f, 3, 0}, {0.4f, 0.4f, 0.4f}, BodyKind::Dynamic);
    Frames(90);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Runner<-Box", "Box<-Runner", "Ground<-Box", "Box<-Ground"}))
        << "hits the runner's head, slides off it, lands beside";
    glm::vec3 p = box->transform()->position();
    EXPECT_GT(glm::length(glm::vec2(p.x, p.z)), cc->radius) << "not inside the capsule";
    EXPECT_EQ(At(), glm::vec3(0, 0.08f, 0)) << "the runner is not pushed";
}
