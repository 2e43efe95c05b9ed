// Transforms: world and local poses, parenting with and without keeping the world pose, and
// the Euler convention (heading y, pitch x, roll z, in degrees).
#include <gtest/gtest.h>

#include "engine/core/world.h"

using namespace td;

namespace {
void ExpectVec(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Transform, EulerConventionRoundTripsAndTurnsAxes) {
    struct Case {
        glm::vec3 euler;
        glm::vec3 forward;
    } cases[] = {
        {{0, 90, 0}, {1, 0, 0}},   // heading right
        {{0, -90, 0}, {-1, 0, 0}},
        {{90, 0, 0}, {0, -1, 0}},  // pitch down
        {{0, 180, 0}, {0, 0, -1}},
    };
    for (auto& c : cases) ExpectVec(EulerToQuat(c.euler) * glm::vec3(0, 0, 1), c.forward);
    for (glm::vec3 e : {glm::vec3(10, 20, 30), glm::vec3(350, 5, 270), glm::vec3(45, 300, 0)})
        ExpectVec(QuatToEuler(EulerToQuat(e)), e, 1e-3f);
    ExpectVec(QuatToEuler(EulerToQuat({0, -30, 0})), {0, 330, 0}, 1e-3f);
}

TEST(Transform, ParentingKeepsWorldPoseOrLocalValues) {
    World world;
    auto* p = world.CreateObject("P");
    p->transform()->SetLocalPosition({10, 0, 0});
    p->transform()->SetLocalEulerAngles({0, 90, 0});
    p->transform()->SetLocalScale({2, 2, 2});
    auto* c = world.CreateObject("C");
    c->transform()->SetLocalPosition({0, 0, 5});
    c->transform()->SetParent(p->transform(), true);
    ExpectVec(c->transform()->position(), {0, 0, 5});
    ExpectVec(c->transform()->lossyScale(), {1, 1, 1});
    ExpectVec(c->transform()->localPosition(), {-2.5f, 0, -5}, 1e-3f);
    auto* d = world.CreateObject("D");
    d->transform()->SetLocalPosition({0, 0, 1});
    d->transform()->SetParent(p->transform(), false);
    ExpectVec(d->transform()->localPosition(), {0, 0, 1});
    ExpectVec(d->transform()->position(), {12, 0, 0});  // turned right and scaled by 2
    ExpectVec(p->transform()->InverseTransformPoint(d->transform()->position()), {0, 0, 1});
    d->transform()->SetParent(nullptr, true);
    ExpectVec(d->transform()->position(), {12, 0, 0});
    EXPECT_EQ(d->transform()->parent(), nullptr);
}

// World poses are kept between reads: every way an ancestor or the hierarchy can change must show
// in the next read of a descendant, and the inverse must stay the inverse (zero scales map to 0).
TEST(Transform, WorldPosesFollowEveryChangeAboveThem) {
    World world;
    auto* a = world.CreateObject("A");
    auto* b = world.CreateObject("B", a->transform());
    auto* c = world.CreateObject("C", b->transform());
    c->transform()->SetLocalPosition({0, 0, 1});
    ExpectVec(c->transform()->position(), {0, 0, 1});
    a->transform()->SetLocalPosition({5, 0, 0});  // the grandparent moves
    ExpectVec(c->transform()->position(), {5, 0, 1});
    b->transform()->SetLocalEulerAngles({0, 90, 0});  // the parent turns
    ExpectVec(c->transform()->position(), {6, 0, 0});
    ExpectVec(c->transform()->forward(), {1, 0, 0});
    a->transform()->SetLocalScale({2, 1, 1});  // non-uniform scale above a turn
    ExpectVec(c->transform()->position(), {7, 0, 0});
    ExpectVec(c->transform()->InverseTransformPoint({7, 0, 0}), {0, 0, 0});
    ExpectVec(b->transform()->InverseTransformPoint(c->transform()->position()), {0, 0, 1});

    auto* other = world.CreateObject("Other");
    other->transform()->SetLocalPosition({0, 3, 0});
    c->transform()->SetParent(other->transform(), false);  // a new parent, local values kept
    ExpectVec(c->transform()->position(), {0, 3, 1});
    GameObject* copy = world.Instantiate(b, a->transform(), false);  // a copy under the same parent
    copy->transform()->SetLocalPosition({0, 0, 2});
    ExpectVec(copy->transform()->position(), {5, 0, 2});
    ExpectVec(b->transform()->position(), {5, 0, 0});

    other->transform()->SetLocalScale({0, 1, 1});  // flattened: x has nowhere to come from
    ExpectVec(c->transform()->position(), {0, 3, 1});
    ExpectVec(other->transform()->InverseTransformPoint({4, 3, 1}), {0, 0, 1});
}
