// Bodies' bounds before a step: the world's own pass works a box's bounds out itself, and must
// hand the broadphase exactly what Bullet's pass would (the pairs, so every contact, follow).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/physics/bullet_world.h"

namespace {

bool SameBits(const btVector3& a, const btVector3& b) {
    return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(btScalar)) == 0;
}

btTransform Turned(std::mt19937& rng, float reach) {
    std::uniform_real_distribution<float> unit(-1, 1);
    btQuaternion q(unit(rng), unit(rng), unit(rng), unit(rng));
    if (q.length2() < 1e-6f) q = btQuaternion::getIdentity();
    q.normalize();
    return btTransform(q, btVector3(unit(rng), unit(rng), unit(rng)) * reach);
}

// A small world as the game's (the same world class, a tree broadphase), bodies added by hand.
struct BoundsWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    td::SimulationWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    BoundsWorld() {
        world.setForceUpdateAllAabbs(false);
        world.getDispatchInfo().m_useContinuous = false;
    }
    ~BoundsWorld() {
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }
    btRigidBody* Add(btCollisionShape* shape, float mass, const btTransform& at) {
        shapes.emplace_back(shape);
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        bodies.push_back(std::make_unique<btRigidBody>(mass, nullptr, shape, inertia));
        bodies.back()->setWorldTransform(at);
        world.addRigidBody(bodies.back().get());
        return bodies.back().get();
    }
    // Runs the pass a step starts with (the world's own, through Bullet's entry point).
    void Pass() { static_cast<btCollisionWorld&>(world).updateAabbs(); }
};

}  // namespace

TEST(BodyBounds, BoxBoundsMatchBulletsBitForBit) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> size(0.01f, 3);
    const btVector3 halves[] = {{0.5f, 0.5f, 0.5f}, {0.05f, 2, 0.3f}, {1e-3f, 1e-3f, 40}, {250, 0.2f, 250}};
    const float margins[] = {0.04f, 0, 0.3f};
    const float reaches[] = {0, 1, 1000, 1e6f};
    for (const btVector3& half : halves)
        for (float margin : margins)
            for (float reach : reaches)
                for (int i = 0; i < 40; ++i) {
                    btBoxShape box(half * size(rng));
                    box.setMargin(margin);
                    const btTransform t = i == 0 ? btTransform(btQuaternion::getIdentity(), btVector3(reach, 0, -reach))
                                                 : Turned(rng, reach);
                    btVector3 lo, hi, bulletLo, bulletHi;
                    td::BoxBounds(box, t, lo, hi);
                    box.getAabb(t, bulletLo, bulletHi);
                    ASSERT_TRUE(SameBits(lo, bulletLo) && SameBits(hi, bulletHi))
                        << "half " << half.x() << "," << half.y() << "," << half.z() << " margin " << margin
                        << " reach " << reach << " case " << i;
                }
}

TEST(BodyBounds, TheStepsPassHandsTheBroadphaseWhatBulletsWould) {
    BoundsWorld w;
    std::mt19937 rng(3);
    std::vector<btRigidBody*> awake;
    for (int i = 0; i < 12; ++i)
        awake.push_back(w.Add(new btBoxShape(btVector3(0.3f, 0.5f, 0.2f) * float(1 + i % 3)), 1, Turned(rng, 20)));
    awake.push_back(w.Add(new btSphereShape(0.7f), 1, Turned(rng, 20)));  // not a box: Bullet's own way
    w.Add(new btBoxShape(btVector3(50, 1, 50)), 0, Turned(rng, 5));  // a static box among them
    btRigidBody* asleep = w.Add(new btBoxShape(btVector3(1, 1, 1)), 1, Turned(rng, 20));
    btRigidBody* runaway = w.Add(new btBoxShape(btVector3(1e6f, 1, 1)), 1, Turned(rng, 1));
    asleep->setActivationState(ISLAND_SLEEPING);
    const btVector3 sleptMin = asleep->getBroadphaseHandle()->m_aabbMin;

    for (btRigidBody* b : awake) b->setWorldTransform(Turned(rng, 30));  // everything awake moved
    asleep->setWorldTransform(Turned(rng, 30));
    w.Pass();

    // Bullet's pass over the same poses changes nothing the world's pass handed on.
    for (btRigidBody* b : awake) {
        const btVector3 lo = b->getBroadphaseHandle()->m_aabbMin, hi = b->getBroadphaseHandle()->m_aabbMax;
        w.world.updateSingleAabb(b);
        EXPECT_TRUE(SameBits(lo, b->getBroadphaseHandle()->m_aabbMin) &&
                    SameBits(hi, b->getBroadphaseHandle()->m_aabbMax));
    }
    EXPECT_TRUE(SameBits(asleep->getBroadphaseHandle()->m_aabbMin, sleptMin)) << "a sleeping body is left alone";
    // A moving box too large to be right is taken out of the simulation, as Bullet does.
    EXPECT_EQ(runaway->getActivationState(), DISABLE_SIMULATION);
}
