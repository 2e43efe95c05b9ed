// Bodies: forces and their modes, frozen axes, teleports by transform, write-back through
// parents, kinematic and static boxes following their transforms, scale and size edits, and
// the same results for the same inputs.
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/norm.hpp>

#include "physics_fixture.h"

using namespace td;
using namespace td::test;

namespace {

Rigidbody* FloatingBody(GameObject* go, float mass = 2) {
    auto* rb = go->GetComponent<Rigidbody>();
    rb->mass = mass;
    rb->useGravity = false;
    rb->angularDrag = 0;
    return rb;
}

void ExpectVec(const glm::vec3& a, const glm::vec3& b, float eps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

struct ForceCase {
    const char* name;
    ForceMode mode;
    glm::vec3 expectedVelocity;  // after one frame, for (6, 0, 0) on a body of mass 2
};
void PrintTo(const ForceCase& c, std::ostream* os) {
    *os << c.name;
}

class ForceModes : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

}  // namespace

TEST_P(ForceModes, ChangeVelocityAtTheNextStep) {
    GameObject* go = Box("Box", {0, 5, 0}, {1, 1, 1}, BodyKind::Dynamic);
    Rigidbody* rb = FloatingBody(go);
    Frames(1);
    rb->AddForce({6, 0, 0}, GetParam().mode);
    EXPECT_EQ(rb->velocity(), glm::vec3(0)) << "nothing changes before the step";
    Frames(1);
    EXPECT_NEAR(rb->velocity().x, GetParam().expectedVelocity.x, 1e-4f);
    Frames(1);
    EXPECT_NEAR(rb->velocity().x, GetParam().expectedVelocity.x, 1e-4f) << "applied once";
    EXPECT_NEAR(go->transform()->position().x, 2 * kDt * GetParam().expectedVelocity.x, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Physics, ForceModes,
                         ::testing::Values(ForceCase{"Force", ForceMode::Force, {6 / 2.0f / 60, 0, 0}},
                                           ForceCase{"Impulse", ForceMode::Impulse, {3, 0, 0}},
                                           ForceCase{"VelocityChange", ForceMode::VelocityChange, {6, 0, 0}},
                                           ForceCase{
                                               "Acceleration", ForceMode::Acceleration, {6.0f / 60, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, TorqueImpulseSpinsByTheInverseInertia) {
    GameObject* go = Box("Box", {0, 5, 0}, {1, 1, 1}, BodyKind::Dynamic);
    Rigidbody* rb = FloatingBody(go, 6);  // a unit cube of mass 6 has inertia 1 about each axis
    rb->AddTorque({0, 2, 0}, ForceMode::Impulse);
    Frames(1);
    EXPECT_NEAR(rb->angularVelocity().y, 2.0f, 1e-4f);
    Frames(29);
    // Half a second at 2 rad/s: turned by one radian about the vertical axis.
    float yaw = glm::degrees(2 * std::atan2(go->transform()->rotation().y, go->transform()->rotation().w));
    EXPECT_NEAR(yaw, glm::degrees(1.0f), 0.5f);
}

// Bodies touching nothing skip the contact solver unless they turn: falling, falling while
// spinning, and coming to rest on the ground must all still follow gravity exactly.
TEST_F(PhysicsTest, BodiesOutsideEveryContactStillFallAndSpin) {
    Ground();
    GameObject* plain = Box("Plain", {0, 20, 0}, {1, 1, 1}, BodyKind::Dynamic);
    GameObject* spinning = Box("Spinning", {5, 20, 0}, {1, 1, 1}, BodyKind::Dynamic);
    GameObject* resting = Box("Resting", {-5, 0.5f, 0}, {1, 1, 1}, BodyKind::Dynamic);
    Rigidbody* spin = spinning->GetComponent<Rigidbody>();
    spin->angularDrag = 0;
    spin->SetAngularVelocity({0, 3, 0});
    Frames(30);
    for (GameObject* go : {plain, spinning}) {
        SCOPED_TRACE(go->name());
        EXPECT_NEAR(go->GetComponent<Rigidbody>()->velocity().y, -9.81f * 0.5f, 1e-3f);
        // Semi-implicit Euler: y = y0 - g dt^2 n (n + 1) / 2.
        EXPECT_NEAR(Y(go), 20 - 9.81f * kDt * kDt * 30 * 31 / 2, 1e-3f);
    }
    EXPECT_NEAR(spin->angularVelocity().y, 3.0f, 1e-4f);
    EXPECT_NEAR(Y(resting), 0.5f, 0.005f);
    EXPECT_NEAR(resting->GetComponent<Rigidbody>()->velocity().y, 0.0f, 0.05f);
}

// Drag slows a body by e^(-drag t) whatever the length of the step, each body by its own drag,
// and a change of drag holds from the next step.
TEST_F(PhysicsTest, DragSlowsEachBodyByItsOwnDragAndFollowsItsChanges) {
    Rigidbody* a = FloatingBody(Box("A", {0, 5, 0}, {1, 1, 1}, BodyKind::Dynamic));
    Rigidbody* b = FloatingBody(Box("B", {5, 5, 0}, {1, 1, 1}, BodyKind::Dynamic));
    a->drag = 2;
    b->drag = 0.5f;
    a->SetVelocity({0, 0, 4});
    b->SetVelocity({0, 0, 4});
    Frames(30);
    EXPECT_NEAR(a->velocity().z, 4 * std::exp(-2 * 30 * kDt), 1e-3f);
    EXPECT_NEAR(b->velocity().z, 4 * std::exp(-0.5f * 30 * kDt), 1e-3f);
    a->drag = 0;
    const float held = a->velocity().z;
    Frames(10);
    EXPECT_NEAR(a->velocity().z, held, 1e-5f);
    EXPECT_NEAR(b->velocity().z, 4 * std::exp(-0.5f * 40 * kDt), 1e-3f);
    a->drag = 1;
    const float before = b->velocity().z;
    StepFrame(0.025f);  // a step of another length
    EXPECT_NEAR(a->velocity().z, held * std::exp(-0.025f), 1e-4f);
    EXPECT_NEAR(b->velocity().z, before * std::exp(-0.5f * 0.025f), 1e-4f);
}

// Mass, gravity and angular drag changed on a body in flight hold from the next step, as drag
// does (every step compares them; a body whose settings stayed is left alone).
TEST_F(PhysicsTest, SettingsChangedInFlightHoldFromTheNextStep) {
    struct Case {
        const char* name;
        void (*change)(Rigidbody*);
        glm::vec3 velocity, angular;  // after the next frame, from (0, 0, 4) and (0, 3, 0)
    } cases[] = {
        {"mass", [](Rigidbody* rb) { rb->mass = 4, rb->AddForce({8, 0, 0}); }, {8 / 4.f * kDt, 0, 4}, {0, 3, 0}},
        {"gravity", [](Rigidbody* rb) { rb->useGravity = true; }, {0, -9.81f * kDt, 4}, {0, 3, 0}},
        {"angular drag", [](Rigidbody* rb) { rb->angularDrag = 2; }, {0, 0, 4}, {0, 3 * std::exp(-2 * kDt), 0}},
    };
    float apart = 0;  // each body far from the others
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rigidbody* rb = FloatingBody(Box(c.name, {apart += 20, 50, 0}, {1, 1, 1}, BodyKind::Dynamic));
        rb->drag = 0;
        rb->SetVelocity({0, 0, 4});
        rb->SetAngularVelocity({0, 3, 0});
        Frames(5);
        ExpectVec(rb->velocity(), {0, 0, 4}, 1e-4f);
        c.change(rb);
        Frames(1);
        ExpectVec(rb->velocity(), c.velocity, 1e-4f);
        ExpectVec(rb->angularVelocity(), c.angular, 1e-4f);
    }
}

TEST_F(PhysicsTest, SettingVelocityBeforeTheFirstStepIsKept) {
    GameObject* go = Box("Box", {0, 5, 0}, {1, 1, 1}, BodyKind::Dynamic);
    Rigidbody* rb = FloatingBody(go);
    rb->SetVelocity({0, 0, 6});
    EXPECT_EQ(rb->velocity(), glm::vec3(0, 0, 6));
    Frames(30);
    EXPECT_NEAR(go->transform()->position().z, 3.0f, 1e-3f);
}

// Frozen axes, in world axes: the battle figures keep upright (rotation X and Z frozen) whatever
// pushes them; thrown pieces have every constraint freed.
struct ConstraintCase {
    const char* name;
    RigidbodyConstraints constraints;
    glm::vec3 velocity, spin;  // given at the start, in a world without gravity
    glm::vec3 movedAxes;       // 1 where the position may change
    bool staysUpright;
    bool turns;  // the yaw changes
};
void PrintTo(const ConstraintCase& c, std::ostream* os) {
    *os << c.name;
}

class Constraints : public PhysicsTest, public ::testing::WithParamInterface<ConstraintCase> {};

TEST_P(Constraints, FreezeTheirAxes) {
    const ConstraintCase& c = GetParam();
    GameObject* go = Box("Box", {0, 5, 0}, {0.5f, 1, 0.25f}, BodyKind::Dynamic);
    Rigidbody* rb = FloatingBody(go, 1);
    rb->constraints = c.constraints;
    rb->SetVelocity(c.velocity);
    rb->AddTorque(c.spin, ForceMode::Impulse);
    // A second box knocks it off-centre, which spins it about every free axis.
    GameObject* hammer = Box("Hammer", {-2, 5.4f, 0.1f}, {0.5f, 0.5f, 0.5f}, BodyKind::Dynamic);
    FloatingBody(hammer, 3)->SetVelocity({8, 0, 0});
    Frames(60);
    glm::vec3 moved = go->transform()->position() - glm::vec3(0, 5, 0);
    for (int axis = 0; axis < 3; ++axis) {
        if (c.movedAxes[axis] == 0)
            EXPECT_NEAR(moved[axis], 0.0f, 1e-5f) << "axis " << axis;
        else
            EXPECT_GT(std::abs(moved[axis]), 0.01f) << "axis " << axis;
    }
    glm::vec3 up = go->transform()->up();
    if (c.staysUpright)
        EXPECT_GT(up.y, 1 - 1e-5f);
    else
        EXPECT_LT(up.y, 0.999f);
    glm::vec3 forward = go->transform()->forward();
    bool turned = std::abs(forward.x) > 1e-3f;
    EXPECT_EQ(turned, c.turns);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, Constraints,
    ::testing::Values(
        ConstraintCase{"None", RigidbodyConstraints::None, {0, 1, 0.5f}, {2, 2, 2}, {1, 1, 1}, false, true},
        ConstraintCase{"UprightFigure",
                       RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ,
                       {0, 1, 0.5f},
                       {2, 2, 2},
                       {1, 1, 1},
                       true,
                       true},
        ConstraintCase{"FreezeRotation",
                       RigidbodyConstraints::FreezeRotation,
                       {0, 1, 0.5f},
                       {2, 2, 2},
                       {1, 1, 1},
                       true,
                       false},
        ConstraintCase{"FreezePositionXZ",
                       RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionZ,
                       {3, 1, 3},
                       {0, 0.2f, 0},
                       {0, 1, 0},
                       false,
                       true},
        ConstraintCase{
            "FreezeAll", RigidbodyConstraints::FreezeAll, {3, 1, 3}, {2, 2, 2}, {0, 0, 0}, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, FreeingConstraintsLetsTheBodyMoveAgain) {
    Ground();
    GameObject* go = Box("Piece", {0, 3, 0}, {0.5f, 0.5f, 0.5f}, BodyKind::Dynamic);
    Rigidbody* rb = go->GetComponent<Rigidbody>();
    rb->constraints = RigidbodyConstraints::FreezeAll;
    Frames(30);
    EXPECT_EQ(Y(go), 3.0f);
    rb->constraints = RigidbodyConstraints::None;
    Frames(60);
    EXPECT_NEAR(Y(go), 0.25f, 0.02f);
}

TEST_F(PhysicsTest, MovingADynamicBodysTransformTeleportsItKeepingItsVelocity) {
    GameObject* go = Box("Box", {0, 5, 0}, {1, 1, 1}, BodyKind::Dynamic);
    Rigidbody* rb = FloatingBody(go);
    rb->SetVelocity({1, 0, 0});
    Frames(30);
    EXPECT_NEAR(go->transform()->position().x, 0.5f, 1e-4f);
    go->transform()->SetPosition({10, 2, 3});
    go->transform()->SetEulerAngles({0, 90, 0});
    Frames(30);
    glm::vec3 p = go->transform()->position();
    EXPECT_NEAR(p.x, 10.5f, 1e-4f);
    EXPECT_NEAR(p.y, 2.0f, 1e-5f);
    EXPECT_NEAR(p.z, 3.0f, 1e-5f);
    EXPECT_NEAR(go->transform()->eulerAngles().y, 90.0f, 1e-3f);
    EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-5f);
}

// A body in flight under a parent is moved each way a transform can move without a word to
// physics: the next step takes it from where its transform then says, with its velocity.
TEST_F(PhysicsTest, BodyInFlightTakesEveryMoveOfItsTransformFromTheNextStep) {
    struct Case {
        const char* name;
        void (*move)(Transform* body, Transform* parent, Transform* other);
    } cases[] = {
        {"set position", [](Transform* b, Transform*, Transform*) { b->SetPosition({2, 30, 1}); }},
        {"local pose", [](Transform* b, Transform*, Transform*) {
             const glm::vec3 p(1, 2, 3);
             b->SetLocalPose(&p, nullptr, nullptr);
         }},
        {"parent slides", [](Transform*, Transform* parent, Transform*) { parent->SetLocalPosition({4, 0, 0}); }},
        {"parent turns", [](Transform*, Transform* parent, Transform*) { parent->SetLocalEulerAngles({0, 90, 0}); }},
        {"parent scales", [](Transform*, Transform* parent, Transform*) { parent->SetLocalScale({2, 2, 2}); }},
        {"new parent", [](Transform* b, Transform*, Transform* other) { b->SetParent(other, false); }},
    };
    float apart = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform* parent = world.CreateObject("Parent")->transform();
        Transform* other = world.CreateObject("Other")->transform();
        parent->SetPosition({apart += 50, 0, 0});
        other->SetPosition({apart, 10, 5});
        GameObject* go = Box(c.name, {apart, 20, 0}, {1, 1, 1}, BodyKind::Dynamic, false, 0, parent);
        Rigidbody* rb = FloatingBody(go);
        rb->drag = 0;
        rb->SetVelocity({0, 0, 4});
        Frames(5);  // flying: physics has written its pose back a few times
        c.move(go->transform(), parent, other);
        const glm::vec3 moved = go->transform()->position();
        Frames(2);
        ExpectVec(go->transform()->position(), moved + glm::vec3(0, 0, 4 * 2 * kDt), 1e-4f);
        ExpectVec(rb->velocity(), {0, 0, 4}, 1e-4f);
    }
}

TEST_F(PhysicsTest, DynamicBodyWritesItsPoseBackThroughItsParent) {
    Ground();
    GameObject* parent = world.CreateObject("Side");
    parent->transform()->SetPosition({3, 1, -2});
    parent->transform()->SetEulerAngles({0, 90, 0});
    GameObject* figure =
        Box("Figure", {4, 2, -1}, {0.5f, 1, 0.5f}, BodyKind::Dynamic, false, 0, parent->transform());
    Frames(90);
    glm::vec3 p = figure->transform()->position();
    EXPECT_NEAR(p.x, 4.0f, 1e-3f);
    EXPECT_NEAR(p.y, 0.5f, 0.02f);
    EXPECT_NEAR(p.z, -1.0f, 1e-3f);
    // The local pose is what keeps that world pose under the turned parent.
    glm::vec3 local = figure->transform()->localPosition();
    EXPECT_NEAR(local.x, -1.0f, 1e-3f);
    EXPECT_NEAR(local.z, 1.0f, 1e-3f);
    EXPECT_NEAR(figure->transform()->eulerAngles().y, 90.0f, 0.1f) << "the parent's turn is kept";
}

// Figures are walked by hand every frame toward each other; physics must take those moves as
// they are and still report the meeting.
TEST_F(PhysicsTest, BodiesMovedByHandEveryFrameMeet) {
    Ground();
    GameObject* blue = Box("Blue", {-2, 0.1f, 0}, {0.05f, 0.2f, 0.05f}, BodyKind::Dynamic, false, 8);
    GameObject* red = Box("Red", {2, 0.1f, 0}, {0.05f, 0.2f, 0.05f}, BodyKind::Dynamic, false, 9);
    for (GameObject* go : {blue, red})
        go->GetComponent<Rigidbody>()->constraints =
            RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ;
    for (int frame = 0; frame < 150 && HeardBy("Blue").size() < 2; ++frame) {
        blue->transform()->Translate({1.0f * kDt, 0, 0}, Space::World);
        red->transform()->Translate({-1.0f * kDt, 0, 0}, Space::World);
        Frames(1);
    }
    std::vector<std::string> blueHeard;
    for (auto& h : HeardBy("Blue")) blueHeard.push_back(h.other);
    EXPECT_EQ(blueHeard, (std::vector<std::string>{"Ground", "Red"}));
    EXPECT_NEAR(blue->transform()->position().x, -red->transform()->position().x, 0.01f);
    EXPECT_LT(red->transform()->position().x - blue->transform()->position().x, 0.1f);
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsTransformAndPushesDynamicOnes) {
    Ground();
    GameObject* plate = Box("Plate", {-3, 0.5f, 0}, {1, 1, 2}, BodyKind::Kinematic);
    plate->GetComponent<Rigidbody>()->AddForce({0, 1000, 0}, ForceMode::Impulse);  // ignored
    GameObject* box = Box("Box", {0, 0.25f, 0}, {0.5f, 0.5f, 0.5f}, BodyKind::Dynamic);
    for (int frame = 0; frame < 120; ++frame) {
        plate->transform()->Translate({3 * kDt, 0, 0}, Space::World);
        Frames(1);
    }
    EXPECT_NEAR(plate->transform()->position().x, 3.0f, 1e-4f);
    EXPECT_EQ(plate->transform()->position().y, 0.5f) << "no gravity, no force, no push moves it";
    EXPECT_GT(box->transform()->position().x, 3.2f) << "pushed ahead of the plate";
    ASSERT_FALSE(HeardBy("Plate").empty());
    for (auto& h : HeardBy("Plate")) EXPECT_EQ(h.other, "Box") << "kinematic and static do not meet";
}

TEST_F(PhysicsTest, StaticBoxesFollowTheirTransformsAndScale) {
    GameObject* road = world.CreateObject("Road");
    Box("Piece", {0, -0.5f, 0}, {4, 1, 4}, BodyKind::None, false, 0, road->transform());
    GameObject* box = Box("Box", {0, 0.5f, 0}, {1, 1, 1}, BodyKind::Dynamic);
    Frames(30);
    ASSERT_NEAR(Y(box), 0.5f, 0.02f);
    // The level builder moves the road: the box resting on it falls to its new place.
    road->transform()->SetPosition({0, -2, 0});
    Frames(60);
    EXPECT_NEAR(Y(box), -1.5f, 0.02f);
    // Scaling the road piece scales its box: twice as thick, its top rises by half a unit.
    world.Find("Piece")->transform()->SetLocalScale({1, 2, 1});
    Frames(60);
    EXPECT_NEAR(Y(box), -1.0f, 0.03f);
}

// A static box moved by gameplay wakes the sleeping bodies around where it was and where it now
// is, and only those: not the ones in the corners of the ground it swept over diagonally.
TEST_F(PhysicsTest, MovedStaticBoxWakesTheBodiesAtItsOldAndNewPlaceOnly) {
    Ground();
    struct Corner {
        const char* name;
        glm::vec3 pos;
        bool woken;
    };
    const Corner corners[] = {
        {"Under the old place", {-3, 0.5f, -3}, true},
        {"Under the new place", {3, 0.5f, 3}, true},
        {"Swept corner", {3, 0.5f, -3}, false},
        {"Other swept corner", {-3, 0.5f, 3}, false},
    };
    std::vector<Rigidbody*> bodies;
    for (const Corner& c : corners)
        bodies.push_back(Box(c.name, c.pos, {1, 1, 1}, BodyKind::Dynamic)->GetComponent<Rigidbody>());
    GameObject* plate = Box("Plate", {-3, 1.5f, -3}, {1, 1, 1});
    Frames(300);  // long enough for all of them to fall asleep
    for (size_t i = 0; i < bodies.size(); ++i) ASSERT_TRUE(bodies[i]->IsSleeping()) << corners[i].name;
    plate->transform()->SetPosition({3, 1.5f, 3});
    Frames(1);
    for (size_t i = 0; i < bodies.size(); ++i)
        EXPECT_EQ(!bodies[i]->IsSleeping(), corners[i].woken) << corners[i].name;
}

TEST_F(PhysicsTest, EditingABoxAtRunTimeResizesIt) {
    Ground();
    GameObject* go = Box("Figure", {0, 0.1f, 0}, {0.05f, 0.2f, 0.05f}, BodyKind::Dynamic);
    Frames(30);
    ASSERT_NEAR(Y(go), 0.1f, 0.01f);
    go->GetComponent<BoxCollider>()->size = {0.1f, 1.0f, 0.1f};
    Frames(60);
    EXPECT_NEAR(Y(go), 0.5f, 0.02f) << "pushed up by its taller box";
    EXPECT_EQ(HeardBy("Figure").size(), 1u) << "it never left the ground";
    go->transform()->SetLocalScale({1, 0.5f, 1});
    Frames(60);
    EXPECT_NEAR(Y(go), 0.25f, 0.02f) << "and down again by its scale";
}

TEST_F(PhysicsTest, EditsOfAStillStaticBoxTakeHoldAtTheNextStep) {
    // The floor never moves, so each step finds its pose as it was: only its box says it changed.
    GameObject* floor = Ground();
    auto* box = floor->GetComponent<BoxCollider>();
    GameObject* go = Box("Crate", {0, 0.5f, 0}, {1, 1, 1}, BodyKind::Dynamic);
    Frames(30);
    ASSERT_NEAR(Y(go), 0.5f, 0.01f);
    box->size = {20, 2, 20};
    Frames(60);
    EXPECT_NEAR(Y(go), 1.0f, 0.02f) << "a taller floor";
    box->center = {0, 0.5f, 0};
    Frames(60);
    EXPECT_NEAR(Y(go), 1.5f, 0.02f) << "a floor raised within its object";
    box->isTrigger = true;
    Frames(30);
    EXPECT_LT(Y(go), 0.5f) << "a floor turned into a trigger holds nothing";
}

TEST_F(PhysicsTest, BodyOfSeveralBoxesRestsOnItsLowestOne) {
    Ground();
    GameObject* go = Box("Hammer", {0, 3, 0}, {0.4f, 0.4f, 0.4f}, BodyKind::Dynamic);
    go->GetComponent<Rigidbody>()->constraints = RigidbodyConstraints::FreezeRotation;
    auto* head = go->AddComponent<BoxCollider>();
    head->size = {1, 0.5f, 1};
    head->center = {0, -1, 0};
    Frames(120);
    EXPECT_NEAR(Y(go), 1.25f, 0.02f) << "the offset head stands on the ground";
}

TEST_F(PhysicsTest, TriggerRidingOnABodyMovesWithIt) {
    Ground(-10);
    Box("Sensor", {0, -3, 0}, {4, 0.2f, 4}, BodyKind::None, true);
    GameObject* go = Box("Faller", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, BodyKind::Dynamic, true);
    Frames(60);
    EXPECT_LT(Y(go), -3.5f) << "a body with only a trigger still falls";
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Sensor<-Faller trigger", "Faller<-Sensor trigger"}));
}

TEST_F(PhysicsTest, LongFramesAreSplitIntoShortSteps) {
    Ground();
    GameObject* go = Box("Box", {0, 3, 0}, {0.2f, 0.2f, 0.2f}, BodyKind::Dynamic);
    Frames(20, 0.1f);  // a slow phone: a 0.2 box falling 3 m does not tunnel through the ground
    EXPECT_NEAR(Y(go), 0.1f, 0.02f);
}

TEST_F(PhysicsTest, PausedFrameMovesNothing) {
    GameObject* go = Box("Box", {0, 3, 0}, {1, 1, 1}, BodyKind::Dynamic);
    Frames(10, 0.0f);
    EXPECT_EQ(Y(go), 3.0f);
}

namespace {
// A pile of boxes tumbling onto each other, as a fingerprint of every pose after some frames.
std::vector<float> PileFingerprint(float dt, int frames) {
    World world;
    std::vector<GameObject*> boxes;
    auto* ground = world.CreateObject("Ground");
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {10, 1, 10};
    for (int i = 0; i < 40; ++i) {
        GameObject* go = world.CreateObject("Box");
        go->transform()->SetPosition(
            {float(i % 5) * 0.3f - 0.6f, 1.0f + float(i) * 0.4f, float(i % 3) * 0.25f});
        go->transform()->SetEulerAngles({float(i * 17 % 90), float(i * 31 % 360), float(i * 7 % 45)});
        go->AddComponent<Rigidbody>()->mass = 1 + float(i % 4);
        go->AddComponent<BoxCollider>()->size = {0.5f, 0.3f, 0.4f};
        boxes.push_back(go);
    }
    for (int f = 0; f < frames; ++f) world.Tick(dt);
    std::vector<float> out;
    for (GameObject* go : boxes) {
        glm::vec3 p = go->transform()->position();
        glm::quat q = go->transform()->rotation();
        out.insert(out.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
    }
    return out;
}
}  // namespace

TEST(PhysicsDeterminism, SameInputsGiveTheSameResults) {
    for (float dt : {1.0f / 60.0f, 0.1f}) {
        std::vector<float> first = PileFingerprint(dt, 90);
        std::vector<float> second = PileFingerprint(dt, 90);
        EXPECT_EQ(first, second) << "dt " << dt;
    }
}
