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
    Run(120);
    EXPECT_NEAR(Y(box), 0.25f, 0.01f);
    EXPECT_GT(box->transform()->up().y, 0.9999f) << "flat on the ground";
    ASSERT_EQ(HeardBy("Box").size(), 1u);
    EXPECT_GT(HeardBy("Box")[0].normal.y, 0.99f);
    EXPECT_LT(HeardBy("Ground")[0].normal.y, -0.99f);
}

TEST_P(Standing, SlidesAndStopsByFriction) {
    GameObject* box = Setup({0, 0.25f, 0});
    Run(5);
    box->GetComponent<Rigidbody>()->SetVelocity({2, 0, 0});
    Run(120);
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
    Run(120);
    EXPECT_NEAR(Y(safe), 0.25f, 0.01f);
    EXPECT_LT(Y(falling), -0.5f);
}

TEST_F(PhysicsTest, BoxAcrossASeamRestsOnBothPieces) {
    Box("Left", {-2, -0.5f, 0}, {4, 1, 4});
    Box("Right", {2, -0.5f, 0}, {4, 1, 4});
    GameObject* box = Box("Box", {0, 1, 0}, {1, 0.5f, 1}, BodyKind::Dynamic);
    Run(120);
    EXPECT_NEAR(Y(box), 0.25f, 0.01f);
    EXPECT_GT(box->transform()->up().y, 0.9999f);
    EXPECT_NEAR(box->transform()->position().x, 0.0f, 1e-3f);
}
