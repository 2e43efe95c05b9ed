// The character mover's Move: convex sweeps of its capsule in three passes (up, sideways, down),
// each sliding along what it hits, in the manner of collide-and-slide controllers.
#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/core/gameobject.h"
#include "engine/core/time.h"
#include "engine/physics/bullet_world.h"
#include "engine/physics/character_mover.h"

namespace td {

namespace {
constexpr int kSlideIterations = 4;
constexpr int kDepenetrationIterations = 4;
constexpr float kMinMove = 1e-6f;
// How far a surface must face against the motion to block it; surfaces the capsule leaves or
// slides along never stop it (it may start a move touching them).
constexpr float kBlockingDot = -1e-3f;
// Normals steeper than this count as ground (Below) or ceiling (Above); the rest are sides.
constexpr float kFloorOrCeiling = 0.05f;
}  // namespace

namespace {

// A sweep's ray through the broadphase: each object whose bounds it meets, widened by the shape's,
// is cast against if the result wants it, as the world's convex sweep does.
struct CastRay : btBroadphaseRayCallback {
    const btConvexShape& shape;
    btTransform from, to;
    btCollisionWorld::ConvexResultCallback& result;
    CastRay(const btConvexShape& s, const btVector3& a, const btVector3& b, btCollisionWorld::ConvexResultCallback& r)
        : shape(s), from(btQuaternion::getIdentity(), a), to(btQuaternion::getIdentity(), b), result(r) {
        const btVector3 move = b - a;
        const btVector3 dir = move.fuzzyZero() ? btVector3(0, 0, 0) : move.normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < btScalar(0);
        }
        m_lambda_max = dir.dot(move);
    }
    bool process(const btBroadphaseProxy* proxy) override {
        if (result.m_closestHitFraction == btScalar(0)) return false;  // nothing can come closer
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (result.needsCollision(object->getBroadphaseHandle()))
            btCollisionWorld::objectQuerySingle(&shape, from, to, object, object->getCollisionShape(),
                                                object->getWorldTransform(), result, 0);
        return true;
    }
};

}  // namespace

namespace {

// What the world's sweep works out from the turn between two unturned transforms, to widen the
// shape's bounds by: the frame the shape is held in and its angular velocity (none). The same
// for every sweep, so worked out once.
struct Unturned {
    btTransform frame = btTransform::getIdentity();
    btVector3 angular{0, 0, 0};
    Unturned() {
        const btTransform still = btTransform::getIdentity();
        btVector3 linear;
        btTransformUtil::calculateVelocity(still, still, 1.0f, linear, angular);
        frame.setRotation(still.getRotation());
    }
};

}  // namespace

UprightCast::UprightCast(const btConvexShape& shape) : m_shape(shape) {
    static const Unturned unturned;
    shape.calculateTemporalAabb(unturned.frame, btVector3(0, 0, 0), unturned.angular, 1.0f, m_min, m_max);
}

void UprightCast::Sweep(btBroadphaseInterface& broadphase, const btVector3& from, const btVector3& to,
                        btCollisionWorld::ConvexResultCallback& result) const {
    CastRay ray(m_shape, from, to, result);
    broadphase.rayTest(from, to, ray, m_min, m_max);
}

// Narrows the broadphase's ray and box queries to some crowd layers while it lives.
struct QueryLayersScope {
    CrowdBroadphase& broadphase;
    uint32_t before;
    QueryLayersScope(CrowdBroadphase& b, uint32_t layers) : broadphase(b), before(b.queryLayers()) {
        broadphase.SetQueryLayers(layers & before);
    }
    ~QueryLayersScope() { broadphase.SetQueryLayers(before); }
    QueryLayersScope(const QueryLayersScope&) = delete;
    QueryLayersScope& operator=(const QueryLayersScope&) = delete;
};

// Holds the broadphase's query region around a move while it lives.
struct QueryRegionScope {
    CrowdBroadphase& broadphase;
    QueryRegionScope(CrowdBroadphase& b, const btVector3& lo, const btVector3& hi) : broadphase(b) {
        broadphase.HoldQueryRegion(lo, hi);
    }
    ~QueryRegionScope() { broadphase.ReleaseQueryRegion(); }
    QueryRegionScope(const QueryRegionScope&) = delete;
    QueryRegionScope& operator=(const QueryRegionScope&) = delete;
};

struct MoverSweep {
    enum class Pass { Up, Side, Down };
    struct Hit {
        bool hit = false;
        float distance = 0;
        glm::vec3 normal{0}, point{0};
        const BodyRecord* record = nullptr;
        int child = 0;
    };

    PhysicsWorld& w;
    CharacterController& cc;
    ObjectEntry& e;
    BodyRecord& cap;
    const btConvexShape* shape;
    glm::vec3 offset;  // capsule centre from the object's origin
    float skin;
    float cosSlope;
    float height;  // of the scaled capsule
    UprightCast cast;  // the capsule's sweeps
    glm::vec3 moverVelocity{0};

    // What one try of the move produced; a stepped try that does not land is thrown away.
    struct Touch {
        Collider* other;
        bool trigger;
        glm::vec3 relativeVelocity;
        ContactPoint point;
    };
    struct Attempt {
        CollisionFlags flags = CollisionFlags::None;
        bool landed = false;  // the down pass ended on walkable ground
        std::vector<Touch> touches;
    };
    Attempt* attempt = nullptr;

    MoverSweep(PhysicsWorld& world, CharacterController& controller, ObjectEntry& entry)
        : w(world),
          cc(controller),
          e(entry),
          cap(*entry.capsule),
          shape(static_cast<const btConvexShape*>(entry.capsule->shape.get())),
          offset(entry.rotation * (controller.center * entry.scale)),
          skin(std::max(controller.skinWidth, 1e-3f)),
          cosSlope(std::cos(glm::radians(std::clamp(controller.slopeLimit, 0.0f, 90.0f)))),
          height(CapsuleHeight(*shape)),
          cast(*shape) {}

    static float CapsuleHeight(const btConvexShape& capsule) {
        btVector3 lo, hi;
        capsule.getAabb(btTransform::getIdentity(), lo, hi);
        return float(hi.y() - lo.y());
    }

    bool SameHierarchy(const BodyRecord& other) const {
        for (Transform* t = other.entry->go->transform(); t; t = t->parent())
            if (t->gameObject() == e.go) return true;
        for (Transform* t = e.go->transform()->parent(); t; t = t->parent())
            if (t->gameObject() == other.entry->go) return true;
        return false;
    }
    bool MayTouch(const BodyRecord& other, bool trigger) const {
        return other.trigger == trigger && other.entry != &e &&
               w.LayersCollide(e.layer, other.entry->layer) && !SameHierarchy(other);
    }
    bool Walkable(const glm::vec3& n) const { return n.y >= cosSlope - 1e-4f; }
    static btTransform At(const glm::vec3& p) { return btTransform(btQuaternion::getIdentity(), ToBt(p)); }

    struct SolidCallback : btCollisionWorld::ConvexResultCallback {
        const MoverSweep& s;
        btVector3 dir;
        Hit best;
        SolidCallback(const MoverSweep& sweep, const glm::vec3& d) : s(sweep), dir(ToBt(d)) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return s.MayTouch(*RecordOf(proxy), false);
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
            btVector3 n = normalInWorldSpace
                              ? r.m_hitNormalLocal
                              : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            if (n.fuzzyZero()) return m_closestHitFraction;
            n.normalize();
            if (n.dot(dir) > kBlockingDot) return m_closestHitFraction;
            if (r.m_hitFraction < m_closestHitFraction) {
                m_closestHitFraction = r.m_hitFraction;
                best.hit = true;
                best.normal = ToGlm(n);
                best.point = ToGlm(r.m_hitPointLocal);
                best.record = RecordOf(r.m_hitCollisionObject);
                best.child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
            }
            return m_closestHitFraction;
        }
    };

    struct TriggerCallback : btCollisionWorld::ConvexResultCallback {
        const MoverSweep& s;
        std::vector<Hit> hits;
        explicit TriggerCallback(const MoverSweep& sweep) : s(sweep) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return s.MayTouch(*RecordOf(proxy), true);
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
            Hit h;
            h.hit = true;
            btVector3 n = normalInWorldSpace
                              ? r.m_hitNormalLocal
                              : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            if (!n.fuzzyZero()) h.normal = ToGlm(n.normalized());
            h.point = ToGlm(r.m_hitPointLocal);
            h.record = RecordOf(r.m_hitCollisionObject);
            h.child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
            hits.push_back(h);
            return m_closestHitFraction;  // keep going: every trigger on the way counts
        }
    };

    struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
        const MoverSweep& s;
        float depth = 0;
        glm::vec3 normal{0};
        explicit PenetrationCallback(const MoverSweep& sweep) : s(sweep) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const BodyRecord& r = *RecordOf(proxy);
            // Dynamic bodies are pushed out of the capsule by the solver instead.
            return &r != &s.cap && r.kind != BodyRecord::Kind::Dynamic && s.MayTouch(r, false);
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            float d = cp.getDistance();
            if (-d > depth) {
                depth = -d;
                btVector3 n = a->getCollisionObject() == s.cap.object.get() ? cp.m_normalWorldOnB
                                                                            : -cp.m_normalWorldOnB;
                normal = ToGlm(n);
            }
            return 0;
        }
    };

    void Cast(const glm::vec3& from, const glm::vec3& to, btCollisionWorld::ConvexResultCallback& cb) const {
        cast.Sweep(w.m_broadphase, ToBt(from), ToBt(to), cb);
    }

    Hit SweepSolid(const glm::vec3& from, const glm::vec3& dir, float distance) const {
        SolidCallback cb(*this, dir);
        Cast(from, from + dir * distance, cb);
        if (cb.best.hit) cb.best.distance = cb.m_closestHitFraction * distance;
        return cb.best;
    }

    void SweepTriggers(const glm::vec3& from, const glm::vec3& to) {
        if (glm::length(to - from) < kMinMove) return;
        TriggerCallback cb(*this);
        Cast(from, to, cb);
        for (const Hit& h : cb.hits)
            if (Collider* c = h.record->ColliderAt(h.child))
                attempt->touches.push_back({c, true, glm::vec3(0), {h.point, h.normal, 0}});
    }

    void Depenetrate(glm::vec3& pos) {
        for (int i = 0; i < kDepenetrationIterations; ++i) {
            cap.object->setWorldTransform(At(pos));
            PenetrationCallback cb(*this);
            w.m_world.contactTest(cap.object.get(), cb);
            if (cb.depth < 1e-4f) break;
            pos += cb.normal * cb.depth;
        }
    }

    void Note(const Hit& h) {
        CollisionFlags& flags = attempt->flags;
        if (h.normal.y > kFloorOrCeiling)
            flags = flags | CollisionFlags::Below;
        else if (h.normal.y < -kFloorOrCeiling)
            flags = flags | CollisionFlags::Above;
        else
            flags = flags | CollisionFlags::Sides;
        if (Collider* c = h.record->ColliderAt(h.child)) {
            glm::vec3 rel = w.VelocityAt(*h.record, ToBt(h.point)) - moverVelocity;
            attempt->touches.push_back({c, false, rel, {h.point, h.normal, 0}});
        }
    }

    // Moves pos by move, sliding along what blocks it. A pass that only lifts the capsule for a
    // step neither reports hits nor sets flags.
    void Slide(glm::vec3& pos, glm::vec3 move, Pass pass, bool report) {
        for (int i = 0; i < kSlideIterations; ++i) {
            float len = glm::length(move);
            if (len < kMinMove) return;
            glm::vec3 dir = move / len;
            // Sweep a skin further than asked, and stop a skin short of what is hit.
            Hit h = SweepSolid(pos, dir, len + skin);
            if (!h.hit) {
                SweepTriggers(pos, pos + move);
                pos += move;
                return;
            }
            float advance = std::clamp(h.distance - skin, 0.0f, len);
            glm::vec3 next = pos + dir * advance;
            SweepTriggers(pos, next);
            pos = next;
            if (report) Note(h);
            if (pass == Pass::Down && Walkable(h.normal)) {
                attempt->landed = true;
                return;
            }
            move = dir * (len - advance);
            move -= h.normal * glm::dot(move, h.normal);
            // Sideways motion never climbs what is too steep to walk on.
            if (pass == Pass::Side && !Walkable(h.normal) && move.y > 0) move.y = 0;
        }
    }

    // Up (what the move rises, plus the step), sideways, then down (what it falls, plus the step).
    glm::vec3 Passes(glm::vec3 pos, const glm::vec3& delta, float step, Attempt& out) {
        attempt = &out;
        float vertical = delta.y;
        glm::vec3 horizontal(delta.x, 0, delta.z);
        float rise = std::max(vertical, 0.0f) + step;
        float before = pos.y;
        if (rise > 0) Slide(pos, glm::vec3(0, rise, 0), Pass::Up, vertical > 0);
        float stepTaken = std::clamp(pos.y - before - std::max(vertical, 0.0f), 0.0f, step);
        if (glm::length(horizontal) > kMinMove) Slide(pos, horizontal, Pass::Side, true);
        float fall = std::max(-vertical, 0.0f) + stepTaken;
        if (fall > 0) Slide(pos, glm::vec3(0, -fall, 0), Pass::Down, true);
        attempt = nullptr;
        return pos;
    }

    QueryRegionScope Region(const glm::vec3& pos, const glm::vec3& delta, float step) const {
        constexpr float kRoom = 0.25f;  // for the push out of what the capsule starts in
        const float reach = std::abs(delta.x) + std::abs(delta.y) + std::abs(delta.z) + 2 * step + skin + kRoom;
        btVector3 lo, hi;
        shape->getAabb(At(pos), lo, hi);
        const btVector3 grow(reach, reach, reach);
        return QueryRegionScope(w.m_broadphase, lo - grow, hi + grow);
    }

    CollisionFlags Run(const glm::vec3& delta) {
        float dt = Time::deltaTime();
        moverVelocity = dt > 0 ? delta / dt : glm::vec3(0);
        glm::vec3 startObject = e.position;
        glm::vec3 pos = startObject + offset;
        Attempt stepped, plain;
        Attempt* result = &stepped;
        {
            // Every query of the move turns down the layers the mover's own does not collide
            // with (MayTouch): the crowds of those layers are not walked at all (the figures
            // around a number that ignores them).
            QueryLayersScope layers(w.m_broadphase, w.m_layerMasks[e.layer]);
            bool walking = glm::length(glm::vec3(delta.x, 0, delta.z)) > kMinMove;
            float step = cc.isGrounded() && walking ? std::clamp(cc.stepOffset, 0.0f, height) : 0.0f;
            // Every sweep of the move starts and ends within its reach of where it starts (each
            // slide covers at most what is left of its pass, plus a skin), so the broadphase
            // lists the leaves around it once for all of them; a sweep that reaches further (a
            // capsule pushed far out of a wall first) walks the trees on its own.
            QueryRegionScope region = Region(pos, delta, step);
            Depenetrate(pos);

            glm::vec3 end = Passes(pos, delta, step, stepped);
            if (step > 0 && !stepped.landed) {
                // The step found no ground to stand on (a wall too high, an edge): move as if on the flat.
                end = Passes(pos, delta, 0, plain);
                result = &plain;
            }
            pos = end;
        }
        for (const Touch& t : result->touches)
            w.RecordMoverTouch(&cc, t.other, t.trigger, t.relativeVelocity, t.point);
        CollisionFlags flags = result->flags;

        Transform* t = e.go->transform();
        t->SetPosition(pos - offset);
        e.position = t->position();
        e.rotation = t->rotation();
        w.PlaceRecords(&e, false);
        cc.m_velocity = dt > 0 ? (e.position - startObject) / dt : glm::vec3(0);
        cc.m_flags = flags;
        cc.m_grounded = HasFlag(flags, CollisionFlags::Below);
        return flags;
    }
};

CollisionFlags PhysicsWorld::Move(CharacterController* cc, const glm::vec3& delta) {
    ObjectEntry* e = cc->m_entry;
    if (!e || cc->m_serial == 0) return CollisionFlags::None;
    // Gameplay may have moved, resized or rebuilt the mover since the last step.
    Sync(e);
    if (!e->capsule || e->mover != cc) return CollisionFlags::None;
    MoverSweep sweep(*this, *cc, *e);
    return sweep.Run(delta);
}

}  // namespace td
