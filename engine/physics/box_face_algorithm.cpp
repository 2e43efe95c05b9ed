#include "engine/physics/box_face_algorithm.h"

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <utility>

namespace td {

BoxFaceAlgorithm::BoxFaceAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                                   const btCollisionObjectWrapper* body0,
                                   const btCollisionObjectWrapper* body1)
    : btActivatingCollisionAlgorithm(ci, body0, body1) {
    const btCollisionObject* o0 = body0->getCollisionObject();
    const btCollisionObject* o1 = body1->getCollisionObject();
    if (m_dispatcher->needsCollision(o0, o1)) {
        m_manifold = m_dispatcher->getNewManifold(o0, o1);
        m_ownManifold = true;
    }
}

BoxFaceAlgorithm::~BoxFaceAlgorithm() {
    if (m_ownManifold && m_manifold) m_dispatcher->releaseManifold(m_manifold);
}

void BoxFaceAlgorithm::getAllContactManifolds(btManifoldArray& manifolds) {
    if (m_manifold && m_ownManifold) manifolds.push_back(m_manifold);
}

void BoxFaceAlgorithm::processCollision(const btCollisionObjectWrapper* body0,
                                        const btCollisionObjectWrapper* body1, const btDispatcherInfo& info,
                                        btManifoldResult* result) {
    if (!m_manifold) return;
    result->setPersistentManifold(m_manifold);
    if (!FaceContacts(body0, body1, result)) {
        auto* box0 = static_cast<const btBoxShape*>(body0->getCollisionShape());
        auto* box1 = static_cast<const btBoxShape*>(body1->getCollisionShape());
        btDiscreteCollisionDetectorInterface::ClosestPointInput input;
        input.m_maximumDistanceSquared = BT_LARGE_FLOAT;
        input.m_transformA = body0->getWorldTransform();
        input.m_transformB = body1->getWorldTransform();
        btBoxBoxDetector detector(box0, box1);
        detector.getClosestPoints(input, *result, info.m_debugDraw);
    }
    if (m_ownManifold) result->refreshContactPoints();
}

bool BoxFaceAlgorithm::FaceContacts(const btCollisionObjectWrapper* body0,
                                    const btCollisionObjectWrapper* body1, btManifoldResult* result) {
    // The face belongs to the static box; the other one stands on it.
    bool staticIs0 = body0->getCollisionObject()->isStaticObject();
    bool staticIs1 = body1->getCollisionObject()->isStaticObject();
    if (staticIs0 == staticIs1) return false;
    const btCollisionObjectWrapper* s = staticIs0 ? body0 : body1;
    const btCollisionObjectWrapper* d = staticIs0 ? body1 : body0;
    btVector3 hs = static_cast<const btBoxShape*>(s->getCollisionShape())->getHalfExtentsWithMargin();
    btVector3 hd = static_cast<const btBoxShape*>(d->getCollisionShape())->getHalfExtentsWithMargin();
    const btTransform& ts = s->getWorldTransform();
    // The standing box in the static box's frame.
    btMatrix3x3 rot = ts.getBasis().transposeTimes(d->getWorldTransform().getBasis());
    btVector3 centre = ts.invXform(d->getWorldTransform().getOrigin());

    // The face it stands on: the axis along which its centre lies farthest outside.
    int axis = 0;
    btScalar best = -BT_LARGE_FLOAT;
    for (int k = 0; k < 3; ++k) {
        btScalar out = btFabs(centre[k]) - hs[k];
        if (out > best) {
            best = out;
            axis = k;
        }
    }
    btScalar side = centre[axis] >= 0 ? btScalar(1) : btScalar(-1);
    int t0 = (axis + 1) % 3, t1 = (axis + 2) % 3;

    struct Corner {
        btScalar depth;
        btVector3 local;
    };
    Corner corners[8];
    btScalar deepest = BT_LARGE_FLOAT;
    for (int i = 0; i < 8; ++i) {
        btVector3 c = centre + rot * btVector3(i & 1 ? hd.x() : -hd.x(), i & 2 ? hd.y() : -hd.y(),
                                               i & 4 ? hd.z() : -hd.z());
        // A corner beyond the face's edges: the box overhangs, the full test decides.
        if (btFabs(c[t0]) > hs[t0] || btFabs(c[t1]) > hs[t1]) return false;
        corners[i] = {side * c[axis] - hs[axis], c};
        deepest = std::min(deepest, corners[i].depth);
    }
    // Sunk deep (a fast fall, a teleport into the box), the face may not be the way out.
    btScalar smallest = std::min(hd[hd.minAxis()], hs[axis]);
    if (-deepest > btScalar(0.5) * smallest) return false;

    std::sort(corners, corners + 8, [](const Corner& a, const Corner& b) { return a.depth < b.depth; });
    btScalar threshold = m_manifold->getContactBreakingThreshold();
    btVector3 normal = ts.getBasis().getColumn(axis) * side;  // out of the static box
    auto add = [&](const btVector3& localCorner, btScalar depth) {
        btVector3 corner = ts(localCorner);
        if (staticIs1) {
            // B is the static box: the point on its face, the normal out of it.
            result->addContactPoint(normal, corner - normal * depth, depth);
        } else {
            // B is the standing box: its corner, the normal from it toward the face.
            result->addContactPoint(-normal, corner, depth);
        }
    };
    int touching = 0;
    while (touching < 4 && corners[touching].depth < threshold) ++touching;
    if (touching == 0) return true;
    if (touching > 1 && TurnsOnlyAbout(d->getCollisionObject(), normal)) {
        // A body that can turn only about the face's normal (an upright figure) cannot be tipped
        // by where the face pushes it: one point at the middle of its corners does what four do,
        // at a quarter of the solver's work (only the twisting friction about the normal is lost).
        btVector3 middle(0, 0, 0);
        for (int i = 0; i < touching; ++i) middle += corners[i].local;
        add(middle / btScalar(touching), corners[0].depth);
        return true;
    }
    for (int i = 0; i < touching; ++i) add(corners[i].local, corners[i].depth);
    return true;
}

bool BoxFaceAlgorithm::TurnsOnlyAbout(const btCollisionObject* object, const btVector3& normal) {
    const btRigidBody* body = btRigidBody::upcast(object);
    if (!body) return false;
    const btVector3& free = body->getAngularFactor();
    for (int k = 0; k < 3; ++k)
        if (free[k] != 0 && btFabs(normal[k]) < btScalar(0.9999)) return false;
    return true;
}

btCollisionAlgorithm* BoxFaceAlgorithm::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
    const btCollisionObjectWrapper* body1) {
    void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(BoxFaceAlgorithm));
    return new (mem) BoxFaceAlgorithm(ci, body0, body1);
}

}  // namespace td
