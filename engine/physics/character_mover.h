// Internal to the physics module: the character mover's convex sweeps. A mover's capsule never
// turns, so what the world's convex sweep works out for each sweep from the shape alone (its
// bounds widened by its turning, here none) is worked out once for all of a move's sweeps; the
// ray, the objects met and the casts against them are the world's own.
#pragma once
#include <btBulletCollisionCommon.h>

namespace td {

class UprightCast {
  public:
    explicit UprightCast(const btConvexShape& shape);
    // Sweeps the shape, unturned, from one place to another through the broadphase's objects:
    // the same results, reported in the same order, as btCollisionWorld::convexSweepTest.
    void Sweep(btBroadphaseInterface& broadphase, const btVector3& from, const btVector3& to,
               btCollisionWorld::ConvexResultCallback& result) const;

  private:
    const btConvexShape& m_shape;
    btVector3 m_min, m_max;
};

}  // namespace td
