// Boxes standing on static boxes (the road): whichever of the pair Bullet takes first, upright
// figures and free boxes alike rest, slide and stop the same; boxes over an edge or a seam
// between two road pieces behave as real boxes do.
#include "physics_fixture.h"

using namespace td;
using namespace td::test;

namespace {
struct StandingCase {
    const char* name;
    bool groundFirst;
    bool upright;  // rotation frozen about X and Z, as the battle figures are
};
void PrintTo(const StandingCase& c, std::ostream* os) {
    *os << c.name;
}
class Standing : public PhysicsTest, public ::testing::WithParamInterface<StandingCase> {
  protected:
    GameObject* MakeBox(const glm::vec3& at) {
        GameObject* go = Box("Box", at, {0.5f, 0.5f, 0.5f}, BodyKind::Dynamic);
        if (GetParam().upright)
            go->GetComponent<Rigidbody>()->constraints =
                RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ;
        return go;
    }
    GameObject* Setup(const glm::vec3& at) {
        if (GetParam().groundFirst) Ground();
        GameObject* go = MakeBox(at);
        if (!GetParam().groundFirst) Ground();
        return go;
    }
};
}  // namespace

TEST_P(Standing, LandsRestsAndReportsNormalsTowardTheHearer) {
    GameObject* box = Setup({0, 2, 0});
    Frames(120);
    EXPECT_NEAR(Y(box), 0.25f, 0.01f);
    EXPECT_GT(box->transform()->up().y, 0.9999f) << "flat on the ground";
    ASSERT_EQ(HeardBy("Box").size(), 1u);
    EXPECT_GT(HeardBy("Box")[0].normal.y, 0.99f);
    EXPECT_LT(HeardBy("Ground")[0].normal.y, -0.99f);
}

TEST_P(Standing, SlidesAndStopsByFriction) {
    GameObject* box = Setup({0, 0.25f, 0});
    Frames(5);
    box->GetComponent<Rigidbody>()->SetVelocity({2, 0, 0});
    Frames(120);
    // v^2 / (2 mu g) with the combined friction 0.5 * 0.5 of Bullet's defaults.
    EXPECT_NEAR(box->transform()->position().x, 4.0f / (2 * 0.25f * 9.81f), 0.08f);
    EXPECT_NEAR(box->GetComponent<Rigidbody>()->velocity().x, 0.0f, 1e-3f);
    EXPECT_NEAR(Y(box), 0.25f, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Physics, Standing,
                         ::testing::Values(StandingCase{"GroundFirstFree", true, false},
                                           StandingCase{"GroundSecondFree", false, false},
                                           StandingCase{"GroundFirstUpright", true, true},
                                           StandingCase{"GroundSecondUpright", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, BoxOverAnEdgeTipsOffOnlyPastItsMiddle) {
    Box("Slab", {0, -0.5f, 0}, {4, 1, 4});  // edge at x = 2
    GameObject* safe = Box("Safe", {1.85f, 0.25f, -1}, {0.5f, 0.5f, 0.5f}, BodyKind::Dynamic);
    GameObject* falling = Box("Falling", {2.15f, 0.25f, 1}, {0.5f, 0.5f, 0.5f}, BodyKind::Dynamic);
    Frames(120);
    EXPECT_NEAR(Y(safe), 0.25f, 0.01f);
    EXPECT_LT(Y(falling), -0.5f);
}

TEST_F(PhysicsTest, BoxAcrossASeamRestsOnBothPieces) {
    Box("Left", {-2, -0.5f, 0}, {4, 1, 4});
    Box("Right", {2, -0.5f, 0}, {4, 1, 4});
    GameObject* box = Box("Box", {0, 1, 0}, {1, 0.5f, 1}, BodyKind::Dynamic);
    Frames(120);
    EXPECT_NEAR(Y(box), 0.25f, 0.01f);
    EXPECT_GT(box->transform()->up().y, 0.9999f);
    EXPECT_NEAR(box->transform()->position().x, 0.0f, 1e-3f);
}

// Upright figures are held by the face they stand on outside the contact solver: the touch must
// still be heard once and last while they sleep and wake, and a push between two of them must not
// sink either into the face or lift it off.
TEST_F(PhysicsTest, UprightFigureHeldByTheFaceKeepsOneContactThroughSleepAndPushes) {
    Ground();
    auto upright = [&](const char* name, float x) {
        GameObject* go = Box(name, {x, 0.1f, 0}, {0.1f, 0.2f, 0.1f}, BodyKind::Dynamic);
        go->GetComponent<Rigidbody>()->constraints =
            RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ;
        return go;
    };
    GameObject* a = upright("A", 0);
    GameObject* b = upright("B", 0.5f);
    Frames(300);  // long enough for both to fall asleep
    EXPECT_NEAR(Y(a), 0.1f, 0.002f);
    a->GetComponent<Rigidbody>()->SetVelocity({3, 0, 0});
    Frames(120);
    EXPECT_NEAR(Y(a), 0.1f, 0.005f);
    EXPECT_NEAR(Y(b), 0.1f, 0.005f);
    EXPECT_GT(b->transform()->position().x, 0.5f) << "the push moved the other figure";
    EXPECT_GT(b->transform()->up().y, 0.9999f);
    int aGround = 0, bGround = 0;
    for (const auto& h : heard) {
        if (h.self == "A" && h.other == "Ground") ++aGround;
        if (h.self == "B" && h.other == "Ground") ++bGround;
    }
    EXPECT_EQ(aGround, 1);
    EXPECT_EQ(bGround, 1);
}

// A body's single box away from its origin (the battle figures' volumes stand on their feet):
// the object rests where the box rests, and resizing or moving the box in place keeps it there.
TEST_F(PhysicsTest, BodyWithAnOffsetBoxRestsOnItsBoxAndTakesCentreEdits) {
    Ground();
    GameObject* go = world.CreateObject("Figure");
    go->transform()->SetPosition({0, 0.5f, 0});
    go->AddComponent<Rigidbody>();
    auto* box = go->AddComponent<BoxCollider>();
    box->size = {0.2f, 0.4f, 0.2f};
    box->center = {0, 0.2f, 0};
    Frames(90);
    EXPECT_NEAR(Y(go), 0.0f, 0.005f) << "feet on the ground";
    box->center = {0, 0.3f, 0};  // the box now starts 0.1 above the feet: the object sinks by 0.1
    Frames(90);
    EXPECT_NEAR(Y(go), -0.1f, 0.005f);
    EXPECT_GT(go->transform()->up().y, 0.9999f);
}
