// A box resting tilted on a face of a larger static box: its contacts are its corners below the
// face (closer than the pair's breaking threshold), shallowest first and in corner order among
// equally deep ones, at most four, each as Bullet's box-box test would put it on the second box.
#include <gtest/gtest.h>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <vector>

#include "engine/physics/box_face_algorithm.h"

using namespace td;

namespace {

struct Point {
    btVector3 normal, point;
    btScalar depth;
};

// Keeps the points the pair reports instead of handing them to a manifold.
struct Recorder : btManifoldResult {
    using btManifoldResult::btManifoldResult;
    std::vector<Point> points;
    void addContactPoint(const btVector3& normal, const btVector3& point, btScalar depth) override {
        points.push_back({normal, point, depth});
    }
};

struct Case {
    const char* name;
    btVector3 half;         // the standing box's half extents
    btScalar tiltZ, tiltX;  // radians
    btScalar lowest;        // its lowest corner's height over the face (negative: sunk in)
    bool groundFirst;       // the static box is body 0
    size_t expected;        // points reported
};

}  // namespace

TEST(BoxFace, TiltedBoxTouchesWithItsLowestCornersInOrder) {
    const Case cases[] = {
        // Tilted about z only: two corners equally deep, the one with the lower index (-z) first.
        {"tie", {0.5f, 0.5f, 0.5f}, 0.35f, 0, -0.005f, false, 2},
        {"tie, ground first", {0.5f, 0.5f, 0.5f}, 0.35f, 0, -0.005f, true, 2},
        // Nearly flat and sunk a little: the four bottom corners at four depths.
        {"four", {0.5f, 0.5f, 0.5f}, 0.012f, 0.006f, -0.004f, false, 4},
        // A thin plate: all eight corners under the threshold, the deepest four reported.
        {"thin plate", {0.5f, 0.003f, 0.5f}, 0.004f, 0.002f, -0.001f, true, 4},
        // A single corner down.
        {"one corner", {0.5f, 0.5f, 0.5f}, 0.3f, 0.2f, -0.002f, false, 1},
    };
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btBoxShape groundShape(btVector3(5, 0.5f, 5));
    btCollisionObject ground;
    ground.setCollisionShape(&groundShape);
    ground.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    const btScalar top = 0.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        btBoxShape shape(c.half);
        btRigidBody body(btRigidBody::btRigidBodyConstructionInfo(1, nullptr, &shape));
        btQuaternion turn = btQuaternion(btVector3(1, 0, 0), c.tiltX) * btQuaternion(btVector3(0, 0, 1), c.tiltZ);
        btTransform pose(turn, btVector3(0, 0, 0));
        // The corners, lowest placed at c.lowest over the face.
        btVector3 corners[8];
        btScalar low = BT_LARGE_FLOAT;
        for (int i = 0; i < 8; ++i) {
            corners[i] = pose(btVector3(i & 1 ? c.half.x() : -c.half.x(), i & 2 ? c.half.y() : -c.half.y(),
                                        i & 4 ? c.half.z() : -c.half.z()));
            low = std::min(low, corners[i].y());
        }
        const btVector3 lift(0.25f, top + c.lowest - low, -0.5f);
        pose.setOrigin(lift);
        body.setWorldTransform(pose);

        btCollisionObjectWrapper boxWrap(nullptr, &shape, &body, body.getWorldTransform(), -1, -1);
        btCollisionObjectWrapper groundWrap(nullptr, &groundShape, &ground, ground.getWorldTransform(), -1, -1);
        const btCollisionObjectWrapper* w0 = c.groundFirst ? &groundWrap : &boxWrap;
        const btCollisionObjectWrapper* w1 = c.groundFirst ? &boxWrap : &groundWrap;
        btCollisionAlgorithmConstructionInfo ci;
        ci.m_dispatcher1 = &dispatcher;
        BoxFaceAlgorithm algorithm(ci, w0, w1);
        Recorder result(w0, w1);
        btDispatcherInfo info;
        algorithm.processCollision(w0, w1, info, &result);

        // The expected points: corners closer than the threshold, stably by depth, four at most.
        const btScalar threshold = std::min(shape.getContactBreakingThreshold(gContactBreakingThreshold),
                                            groundShape.getContactBreakingThreshold(gContactBreakingThreshold));
        struct Expected {
            btScalar depth;
            btVector3 corner;
        };
        std::vector<Expected> expected;
        for (const btVector3& corner : corners) {
            btVector3 world = corner + lift;
            if (world.y() - top < threshold) expected.push_back({world.y() - top, world});
        }
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Expected& a, const Expected& b) { return a.depth < b.depth; });
        if (expected.size() > 4) expected.resize(4);
        ASSERT_EQ(expected.size(), c.expected);
        ASSERT_EQ(result.points.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            const Point& p = result.points[i];
            const Expected& e = expected[i];
            EXPECT_NEAR(p.depth, e.depth, 1e-5f);
            // On the face, normal up, when the face is body 1; the corner itself, normal down, when
            // the box is.
            btVector3 want = c.groundFirst ? e.corner : e.corner - btVector3(0, e.depth, 0);
            EXPECT_NEAR(p.normal.y(), c.groundFirst ? -1 : 1, 1e-6f);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(p.point[k], want[k], 1e-5f);
        }
    }
}
