// Transforms: world and local poses, parenting with and without keeping the world pose, and
// the Euler convention (heading y, pitch x, roll z, in degrees).
#include <gtest/gtest.h>

#include <array>
#include <cstring>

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

// Physics places a body's object with one call and keeps the pose it hands back: the call must
// leave exactly what the two setters leave, hand back exactly what the reads then say, and its
// object must still follow later moves above it.
TEST(Transform, SetWorldPoseIsTheTwoSettersAndTheirReads) {
    World world;
    auto build = [&](const char* name) {
        auto* top = world.CreateObject(name);
        top->transform()->SetLocalPosition({3, 1, -2});
        top->transform()->SetLocalEulerAngles({10, 35, 0});
        auto* mid = world.CreateObject("Mid", top->transform());
        mid->transform()->SetLocalScale({1.5f, 0.5f, 2});
        mid->transform()->SetLocalEulerAngles({0, -20, 5});
        auto* leaf = world.CreateObject("Leaf", mid->transform());
        leaf->transform()->SetLocalEulerAngles({0, 70, 0});
        return std::pair{top->transform(), leaf->transform()};
    };
    const glm::vec3 p(0.3f, 2.7f, -4.1f);
    const glm::quat q = EulerToQuat({0, 123, 0});
    struct Case {
        bool parent, turn;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "parent " << c.parent << " turn " << c.turn);
        auto [topA, a] = build("A");
        auto [topB, b] = build("B");
        if (!c.parent) {
            a = world.CreateObject("RootA")->transform();
            b = world.CreateObject("RootB")->transform();
            a->SetLocalEulerAngles({0, 70, 0});
            b->SetLocalEulerAngles({0, 70, 0});
        }
        // Something riding on the placed object, read before the move, must see the move.
        Transform* riderA = world.CreateObject("RiderA", a)->transform();
        Transform* riderB = world.CreateObject("RiderB", b)->transform();
        riderA->SetLocalPosition({0, 0, 1});
        riderB->SetLocalPosition({0, 0, 1});
        a->SetPosition(p);
        if (c.turn) a->SetRotation(q);
        const glm::vec3 riderAt = riderA->position();
        EXPECT_NE(riderB->position(), riderAt);  // read where it was, just before the move
        glm::vec3 readPos(-1);
        glm::quat readRot(0, 0, 0, 0);
        b->SetWorldPose(p, c.turn ? &q : nullptr, readPos, readRot);
        EXPECT_EQ(riderB->position(), riderAt);
        EXPECT_EQ(b->localPosition(), a->localPosition());
        EXPECT_EQ(b->localRotation(), a->localRotation());
        EXPECT_EQ(readPos, a->position());
        EXPECT_EQ(readRot, a->rotation());
        EXPECT_EQ(b->position(), a->position());
        EXPECT_EQ(b->rotation(), a->rotation());
        // Both top objects move the same way: the placed object follows its chain.
        topA->SetLocalPosition({-6, 0, 1});
        topB->SetLocalPosition({-6, 0, 1});
        EXPECT_EQ(b->position(), a->position());
        EXPECT_EQ(b->rotation(), a->rotation());
        if (c.parent) ExpectVec(b->position(), p + glm::vec3(-9, -1, 3));  // the top only slid
    }
}

// A crowd's pieces under one parent are placed one after another, between moves above them: each
// placement and every read after it must match the same moves made with the setters.
TEST(Transform, PlacingPiecesOneByOneFollowsEveryMoveAboveThem) {
    World world;
    struct Tree {
        Transform* top;
        Transform* parent;
        std::vector<Transform*> pieces;
    };
    auto build = [&](const char* name) {
        Tree t;
        t.top = world.CreateObject(name)->transform();
        t.top->SetLocalPosition({1, 2, 3});
        t.parent = world.CreateObject("Pieces", t.top)->transform();
        t.parent->SetLocalEulerAngles({0, 30, 0});
        for (int i = 0; i < 3; ++i) t.pieces.push_back(world.CreateObject("Piece", t.parent)->transform());
        return t;
    };
    Tree set = build("Setters"), placed = build("Placed");
    auto expectSame = [&] {
        for (size_t i = 0; i < set.pieces.size(); ++i) {
            EXPECT_EQ(placed.pieces[i]->position(), set.pieces[i]->position()) << "piece " << i;
            EXPECT_EQ(placed.pieces[i]->rotation(), set.pieces[i]->rotation()) << "piece " << i;
        }
        EXPECT_EQ(placed.parent->position(), set.parent->position());
        EXPECT_EQ(placed.parent->rotation(), set.parent->rotation());
    };
    auto place = [&](size_t i, const glm::vec3& p, const glm::quat& q) {
        set.pieces[i]->SetPosition(p);
        set.pieces[i]->SetRotation(q);
        glm::vec3 readPos;
        glm::quat readRot;
        placed.pieces[i]->SetWorldPose(p, &q, readPos, readRot);
        EXPECT_EQ(readPos, set.pieces[i]->position());
        EXPECT_EQ(readRot, set.pieces[i]->rotation());
    };
    const glm::quat q = EulerToQuat({10, 50, 20});
    place(0, {1, 0, 0}, q);
    place(1, {0, 1, 0}, q);
    expectSame();
    for (Tree* t : {&set, &placed}) t->top->SetLocalPosition({-4, 0, 2});  // above the parent
    place(2, {0, 0, 1}, q);
    expectSame();
    place(0, {2, 0, 0}, q);
    for (Tree* t : {&set, &placed}) t->parent->SetLocalScale({2, 1, 0.5f});  // the parent itself
    expectSame();
    place(1, {0, 2, 0}, q);
    for (Tree* t : {&set, &placed}) t->parent->SetParent(nullptr, false);  // out from under the top
    place(2, {0, 0, 2}, q);
    expectSame();
}

// A pose given as four-lane samples sets the same bits as the three values given one by one
// (a rotation that is not of unit length among them), as one change, and moves the world pose.
TEST(Transform, PoseFromSamplesIsThePoseFromThreeValues) {
    World world;
    auto* parent = world.CreateObject("P");
    parent->transform()->SetLocalPosition({1, 2, 3});
    auto* a = world.CreateObject("A");
    auto* b = world.CreateObject("B");
    a->transform()->SetParent(parent->transform(), false);
    b->transform()->SetParent(parent->transform(), false);
    const glm::vec4 p(0.417f, -0.0f, 1e-39f, 7.f), s(0.04f, 0.1f, 2.5f, -1.f);
    const glm::quat q(0.3f, -0.8f, 0.11f, 0.52f);
    const glm::vec3 p3(p), s3(s);
    for (int i = 0; i < 2; ++i) {
        const uint64_t versionA = a->transform()->version(), versionB = b->transform()->version();
        (void)a->transform()->position();  // checked before the change
        a->transform()->SetLocalPose(p, q, s);
        b->transform()->SetLocalPose(&p3, &q, &s3);
        EXPECT_EQ(a->transform()->version(), versionA + 1);
        EXPECT_EQ(b->transform()->version(), versionB + 1);
        const auto bits = [](Transform* t) {
            const glm::vec3 lp = t->localPosition(), ls = t->localScale();
            const glm::quat lq = t->localRotation();
            std::array<float, 10> out{lp.x, lp.y, lp.z, lq.x, lq.y, lq.z, lq.w, ls.x, ls.y, ls.z};
            return out;
        };
        const auto ba = bits(a->transform()), bb = bits(b->transform());
        EXPECT_EQ(std::memcmp(ba.data(), bb.data(), sizeof ba), 0);
        EXPECT_EQ(a->transform()->position(), b->transform()->position());
        ExpectVec(a->transform()->position(), glm::vec3(1.417f, 2, 3));
    }
}
