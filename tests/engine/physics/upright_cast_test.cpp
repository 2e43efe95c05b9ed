// The mover's sweeps against Bullet's own convex sweep: a capsule swept through boxes and
// triggers meets the same objects in the same order and gets the same hits, bit for bit.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/physics/character_mover.h"
#include "engine/physics/crowd_broadphase.h"

namespace {

// Every result the sweep reports, as it reports it; wants every object but the one it names.
struct Noted : btCollisionWorld::ConvexResultCallback {
    struct Result {
        const btCollisionObject* object;
        btScalar fraction;
        btVector3 normal, point;
        bool operator==(const Result& o) const {
            return object == o.object && std::memcmp(&fraction, &o.fraction, sizeof fraction) == 0 &&
                   std::memcmp(normal.m_floats, o.normal.m_floats, 3 * sizeof(btScalar)) == 0 &&
                   std::memcmp(point.m_floats, o.point.m_floats, 3 * sizeof(btScalar)) == 0;
        }
    };
    std::vector<Result> results;
    std::vector<const btCollisionObject*> asked;
    const btCollisionObject* refused = nullptr;
    bool closest = false;  // keep only closer hits (a solid sweep), or every one (a trigger sweep)
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const_cast<Noted*>(this)->asked.push_back(object);
        return object != refused;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        results.push_back({r.m_hitCollisionObject, r.m_hitFraction, r.m_hitNormalLocal, r.m_hitPointLocal});
        if (closest && r.m_hitFraction < m_closestHitFraction) m_closestHitFraction = r.m_hitFraction;
        return m_closestHitFraction;
    }
};

struct Scene {
    std::array<uint32_t, 32> masks = [] {
        std::array<uint32_t, 32> m;
        m.fill(~0u);
        m[9] &= ~(1u << 9);  // a crowd
        return m;
    }();
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    td::CrowdBroadphase broadphase{masks.data()};
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    const btCollisionObject* Add(const btVector3& at, const btVector3& half, int layer, float turn = 0) {
        shapes.push_back(std::make_unique<btBoxShape>(half));
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shapes.back().get());
        o->setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), turn), at));
        world.addCollisionObject(o.get(), 1 << layer, int(masks[size_t(layer)]));
        objects.push_back(std::move(o));
        return objects.back().get();
    }
    ~Scene() {
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
};

}  // namespace

TEST(UprightCast, SweepsMeetAndHitWhatBulletsSweepDoes) {
    Scene scene;
    scene.Add({0, -0.5f, 0}, {4, 0.5f, 20}, 0);               // the road
    scene.Add({0, 0.5f, 3}, {2, 0.5f, 0.2f}, 0);              // a low wall across it
    scene.Add({1.5f, 1, -2}, {0.5f, 1, 0.5f}, 0, 0.6f);       // a turned post
    scene.Add({0, 1, 6}, {3, 1, 0.05f}, 0);                   // a gate's trigger
    scene.Add({-1, 0.3f, 1}, {0.2f, 0.3f, 0.2f}, 9);          // crowd figures
    const btCollisionObject* refused = scene.Add({-1.4f, 0.3f, 1}, {0.2f, 0.3f, 0.2f}, 9);
    scene.world.updateAabbs();
    btCapsuleShape capsule(0.4f, 1.0f);
    const td::UprightCast cast(capsule);
    struct Case {
        btVector3 from, to;
    };
    const Case cases[] = {
        {{0, 0.95f, 0}, {0, 0.5f, 0}},     // down onto the road
        {{0, 0.95f, 0}, {0, 0.95f, 8}},    // along the road, into the wall
        {{0, 2.5f, 0}, {0, 2.5f, 8}},      // over the wall, through the trigger
        {{0, 0.95f, -4}, {1.6f, 0.9f, -1}},  // slanted, into the post
        {{-2, 0.95f, 1}, {1, 0.95f, 1}},   // through the crowd
        {{0, 0.95f, 3}, {0, 2.5f, 8}},     // out of the wall, through the trigger
        {{-1.2f, 0.9f, 1}, {-1.2f, 0.5f, 1}},  // standing on the road among the crowd: a hit at once
        {{0, 3, 0}, {0, 3, 0}},            // no move at all
        {{5, 5, 5}, {6, 5, 5}},            // nowhere near anything
    };
    for (bool closest : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << closest << " " << c.from.x() << "," << c.from.y() << "," << c.from.z()
                                            << " to " << c.to.x() << "," << c.to.y() << "," << c.to.z());
            Noted bullet, ours;
            bullet.closest = ours.closest = closest;
            bullet.refused = ours.refused = refused;
            const btTransform from(btQuaternion::getIdentity(), c.from), to(btQuaternion::getIdentity(), c.to);
            scene.world.convexSweepTest(&capsule, from, to, bullet);
            cast.Sweep(scene.broadphase, c.from, c.to, ours);
            EXPECT_EQ(ours.asked, bullet.asked);
            EXPECT_TRUE(ours.results == bullet.results);
            EXPECT_EQ(ours.m_closestHitFraction, bullet.m_closestHitFraction);
        }
    // The cases reach the hits they were drawn for.
    Noted wall;
    wall.closest = true;
    cast.Sweep(scene.broadphase, {0, 0.95f, 0}, {0, 0.95f, 8}, wall);
    ASSERT_FALSE(wall.results.empty());
    EXPECT_LT(wall.m_closestHitFraction, 0.5f);
}
