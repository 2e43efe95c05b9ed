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
        m_processingThreshold = m_manifold->getContactProcessingThreshold();
    }
}

void BoxFaceAlgorithm::SetSupported(bool supported) {
    if (supported == m_supported) return;
    m_supported = supported;
    m_manifold->setContactProcessingThreshold(supported ? -BT_LARGE_FLOAT : m_processingThreshold);
}

void FaceSupport::Mark(btCollisionObject* body, const btCollisionObject* face, int step) {
    body->setUserIndex2(step);
    body->setUserIndex3(face->getWorldArrayIndex());
}

bool FaceSupport::Holds(const btCollisionObject* face, const btCollisionObject* body, int step) {
    return body->getUserIndex2() == step && body->getUserIndex3() == face->getWorldArrayIndex();
}

void FaceSupport::Apply(btScalar timeStep, btScalar erp) const {
    if (!body->isActive() || timeStep <= 0) return;
    btVector3 v = body->getLinearVelocity();
    btScalar vn = v.dot(normal);
    // Like a solver contact: a gap may close within the step but not beyond, a sinking is
    // undone by its share erp per step.
    btScalar least = separation > 0 ? -separation / timeStep : -separation * erp / timeStep;
    if (vn >= least) return;  // leaving the face, or settling onto it slowly enough
    btScalar push = least - vn;
    btVector3 along = v - normal * vn;
    btScalar speed = along.length();
    btScalar grip = friction * push;
    btVector3 slide = speed <= grip ? btVector3(0, 0, 0) : along * ((speed - grip) / speed);
    btVector3 change = (normal * least + slide - v) * body->getLinearFactor();
    body->setLinearVelocity(v + change);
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
    bool supported = false;
    bool face = FaceContacts(body0, body1, result, supported);
    SetSupported(supported);
    if (!face) {
        auto* box0 = static_cast<const btBoxShape*>(body0->getCollisionShape());
        auto* box1 = static_cast<const btBoxShape*>(body1->getCollisionShape());
        btDiscreteCollisionDetectorInterface::ClosestPointInput input;
        input.m_maximumDistanceSquared = BT_LARGE_FLOAT;
        input.m_transformA = body0->getWorldTransform();
        input.m_transformB = body1->getWorldTransform();
        btBoxBoxDetector detector(box0, box1);
        detector.getClosestPoints(input, *result, info.m_debugDraw);
    }
    // A held body's one point was just made afresh (see hold below): nothing old to refresh.
    if (m_ownManifold && !supported) result->refreshContactPoints();
}

bool BoxFaceAlgorithm::FaceContacts(const btCollisionObjectWrapper* body0,
                                    const btCollisionObjectWrapper* body1, btManifoldResult* result,
                                    bool& supported) {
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

    // How far the standing box reaches from its centre along each of the static box's axes.
    btVector3 reach(rot[0].absolute().dot(hd), rot[1].absolute().dot(hd), rot[2].absolute().dot(hd));
    // A corner beyond the face's edges: the box overhangs, the full test decides.
    if (btFabs(centre[t0]) + reach[t0] > hs[t0] || btFabs(centre[t1]) + reach[t1] > hs[t1]) return false;
    btScalar deepest = side * centre[axis] - reach[axis] - hs[axis];
    // Sunk deep (a fast fall, a teleport into the box), the face may not be the way out.
    btScalar smallest = std::min(hd[hd.minAxis()], hs[axis]);
    if (-deepest > btScalar(0.5) * smallest) return false;

    btScalar threshold = m_manifold->getContactBreakingThreshold();
    btVector3 normal = ts.getBasis().getColumn(axis) * side;  // out of the static box
    // A corner at depth as Bullet's contact on B: when B is the static box, the point on its
    // face and the normal out of it; when B is the standing box, its corner and the normal from
    // it toward the face.
    auto onB = [&](const btVector3& localCorner, btScalar depth, btVector3& normalOnB) {
        btVector3 corner = ts(localCorner);
        normalOnB = staticIs1 ? normal : -normal;
        return staticIs1 ? corner - normal * depth : corner;
    };
    auto add = [&](const btVector3& localCorner, btScalar depth) {
        btVector3 normalOnB;
        btVector3 point = onB(localCorner, depth, normalOnB);
        result->addContactPoint(normalOnB, point, depth);
    };
    // A body that can turn only about the face's normal (an upright figure) cannot be tipped by
    // where the face pushes it: one point at the middle of its touching corners does what they
    // do (only the twisting friction about the normal is lost), and the face can hold the body
    // without the solver.
    bool upright = TurnsOnlyAbout(d->getCollisionObject(), normal);
    auto hold = [&](const btVector3& middle) {
        btRigidBody* body = btRigidBody::upcast(const_cast<btCollisionObject*>(d->getCollisionObject()));
        if (m_supports && body && !body->isStaticOrKinematicObject() && body->hasContactResponse() &&
            s->getCollisionObject()->hasContactResponse()) {
            btScalar friction = s->getCollisionObject()->getFriction() * body->getFriction();
            m_supports->push_back({body, normal, deepest, std::min(friction, btScalar(10))});
            if (m_step) FaceSupport::Mark(body, s->getCollisionObject(), *m_step);
            supported = true;
            // The solver never reads the point: it only says the pair touches, so the one point
            // is rewritten where it now is rather than matched against the last one and
            // refreshed (local points kept right for when the face stops holding the body).
            if (m_manifold->getNumContacts() == 1 && m_manifold->getBody0() == body0->getCollisionObject()) {
                btManifoldPoint& pt = m_manifold->getContactPoint(0);
                pt.m_positionWorldOnB = onB(middle, deepest, pt.m_normalWorldOnB);
                pt.m_positionWorldOnA = pt.m_positionWorldOnB + pt.m_normalWorldOnB * deepest;
                pt.m_distance1 = deepest;
                pt.m_localPointA = body0->getWorldTransform().invXform(pt.m_positionWorldOnA);
                pt.m_localPointB = body1->getWorldTransform().invXform(pt.m_positionWorldOnB);
                return;
            }
            m_manifold->clearManifold();
        }
        add(middle, deepest);
    };
    int flat = -1;  // the standing box's axis along the face's normal, when it has one
    for (int k = 0; k < 3 && upright; ++k)
        if (btFabs(rot[axis][k]) > btScalar(1) - btScalar(1e-6)) flat = k;
    if (flat >= 0) {
        // Standing flat: its bottom face's corners are the deepest four, all equally deep.
        if (deepest >= threshold) return true;
        btScalar down = side * rot[axis][flat] > 0 ? -hd[flat] : hd[flat];
        hold(centre + rot.getColumn(flat) * down);
        return true;
    }

    // Corner i is centre + rot * (+-hd.x, +-hd.y, +-hd.z) (bit i set: plus). Each row of that
    // product sums the same three products of a rotation entry and a half extent, up to their
    // signs, so they are multiplied once; the sums and their order are the product's own.
    btScalar term[3][3];
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) term[r][k] = rot[r][k] * hd[k];
    auto row = [&](int i, int r) {
        btScalar x = i & 1 ? term[r][0] : -term[r][0];
        btScalar y = i & 2 ? term[r][1] : -term[r][1];
        btScalar z = i & 4 ? term[r][2] : -term[r][2];
        return centre[r] + (x + y + z);
    };
    auto cornerAt = [&](int i) { return btVector3(row(i, 0), row(i, 1), row(i, 2)); };
    struct Corner {
        btScalar depth;
        btVector3 local;
    };
    // The touching corners (closer than the threshold), shallowest first and in corner order
    // among equals: the first of the eight corners sorted by depth, as a stable sort leaves them.
    Corner corners[8];
    int touching = 0;
    bool unordered = false;  // a depth that is not a number: the full sort decides
    // Along the face's normal the first two terms pair up four ways, shared by two corners each.
    const btScalar* t = term[axis];
    const btScalar pairs[4] = {-t[0] + -t[1], t[0] + -t[1], -t[0] + t[1], t[0] + t[1]};
    for (int i = 0; i < 8; ++i) {
        btScalar depth = side * (centre[axis] + (pairs[i & 3] + (i & 4 ? t[2] : -t[2]))) - hs[axis];
        if (depth != depth) unordered = true;
        if (!(depth < threshold)) continue;
        int at = touching++;
        for (; at > 0 && depth < corners[at - 1].depth; --at) corners[at] = corners[at - 1];
        corners[at] = {depth, cornerAt(i)};
    }
    if (unordered) {
        for (int i = 0; i < 8; ++i) {
            btVector3 c = cornerAt(i);
            corners[i] = {side * c[axis] - hs[axis], c};
        }
        std::sort(corners, corners + 8, [](const Corner& a, const Corner& b) { return a.depth < b.depth; });
        touching = 0;
        while (touching < 4 && corners[touching].depth < threshold) ++touching;
    }
    touching = std::min(touching, 4);
    if (touching == 0) return true;
    if (touching > 1 && upright) {
        btVector3 middle(0, 0, 0);
        for (int i = 0; i < touching; ++i) middle += corners[i].local;
        hold(middle / btScalar(touching));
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
    auto* algorithm = new (mem) BoxFaceAlgorithm(ci, body0, body1);
    algorithm->m_supports = supports;
    algorithm->m_step = step;
    return algorithm;
}

}  // namespace td
