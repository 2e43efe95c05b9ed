#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "engine/core/gameobject.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/bullet_world.h"
#include "engine/physics/bullet_memory.h"
#include "engine/physics/rigidbody.h"

namespace td {
namespace {

// Points of a contact manifold closer than this count as touching. Bullet keeps points up to a
// few centimetres apart; only the ones that (nearly) meet start a contact.
constexpr float kTouchDistance = 0.005f;
// The longest single Bullet step; longer frames are split into equal steps.
constexpr float kMaxStep = 1.0f / 30.0f;
constexpr float kMinHalfExtent = 1e-4f;
constexpr float kMinMass = 1e-4f;

uint64_t KeyOf(ObjectHandle h) {
    return (uint64_t(h.index) << 32) | h.generation;
}

btVector3 HalfExtents(const glm::vec3& size, const glm::vec3& scale) {
    glm::vec3 h = glm::abs(size * scale) * 0.5f;
    return {std::max(h.x, kMinHalfExtent), std::max(h.y, kMinHalfExtent), std::max(h.z, kMinHalfExtent)};
}

// Resizes a box in place, keeping Bullet's rule that the margin stays well inside small boxes.
void ResizeBox(btBoxShape* box, const btVector3& half) {
    btScalar margin = std::min<btScalar>(CONVEX_DISTANCE_MARGIN, half[half.minAxis()] * btScalar(0.1));
    box->setMargin(margin);
    box->setImplicitShapeDimensions(half - btVector3(margin, margin, margin));
}

btVector3 Factors(RigidbodyConstraints c, bool rotation) {
    int base = rotation ? 3 : 0;
    auto axis = [&](int i) { return (int(c) >> (base + i)) & 1 ? btScalar(0) : btScalar(1); };
    return {axis(0), axis(1), axis(2)};
}

// Drag is a per-second coefficient (dv/dt = -drag * v); Bullet's damping is the share of velocity
// lost per second. This one gives the same slowing.
btScalar Damping(float drag) {
    return btScalar(std::clamp(1.0f - std::exp(-std::max(drag, 0.0f)), 0.0f, 1.0f));
}

struct CapsuleSize {
    float radius, height;
};
CapsuleSize CapsuleOf(const CharacterController& cc, const glm::vec3& scale) {
    float r = std::max(std::abs(cc.radius) * std::max(std::abs(scale.x), std::abs(scale.z)), 1e-3f);
    float h = std::abs(cc.height * scale.y);
    return {r, std::max(h, 2 * r)};
}

// A box's size and centre against the ones its shape was built from, as == compares each of the
// six numbers (a number that is not one never matches, -0 matches 0). Both pairs lie six floats
// in a row, read as two overlapping runs of four where SSE is there.
static_assert(sizeof(glm::vec3) == 3 * sizeof(float));
static_assert(offsetof(BoxSource, center) == offsetof(BoxSource, size) + sizeof(glm::vec3));
bool SameBox(const BoxCollider& box, const BoxSource& s) {
#if defined(__SSE__)
    assert(&box.center.x == &box.size.x + 3);
    const float* a = &box.size.x;
    const float* b = &s.size.x;
    __m128 low = _mm_cmpeq_ps(_mm_loadu_ps(a), _mm_loadu_ps(b));
    __m128 high = _mm_cmpeq_ps(_mm_loadu_ps(a + 2), _mm_loadu_ps(b + 2));
    return _mm_movemask_ps(_mm_and_ps(low, high)) == 0xF;
#else
    return box.size == s.size && box.center == s.center;
#endif
}

// A shape's bounds as its getAabb gives them, a box's without the virtual calls.
inline void ShapeBounds(const btCollisionShape& shape, const btTransform& t, btVector3& lo, btVector3& hi) {
    if (shape.getShapeType() == BOX_SHAPE_PROXYTYPE)
        BoxBounds(static_cast<const btBoxShape&>(shape), t, lo, hi);
    else
        shape.getAabb(t, lo, hi);
}

struct WakeCallback : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        BodyRecord* r = RecordOf(proxy);
        if (r->kind == BodyRecord::Kind::Dynamic) r->body->activate(true);
        return true;
    }
};

// Wakes what a walk over the union of two boxes reaches whose leaf touches either box: the
// same bodies a walk over each box would wake (every proxy of the broadphase is a tree leaf, and
// a walk reaches exactly the leaves its box touches), in one walk of the trees instead of two.
struct WakeEitherCallback : btBroadphaseAabbCallback {
    btDbvtVolume first, second;
    bool process(const btBroadphaseProxy* proxy) override {
        BodyRecord* r = RecordOf(proxy);
        if (r->kind != BodyRecord::Kind::Dynamic) return true;
        const btDbvtVolume& leaf = static_cast<const btDbvtProxy*>(proxy)->leaf->volume;
        if (Intersect(leaf, first) || Intersect(leaf, second)) r->body->activate(true);
        return true;
    }
};

}  // namespace

void SimulationWorld::predictUnconstraintMotion(btScalar timeStep) {
    // Bullet's damping (btRigidBody::applyDamping without its additional damping, which no body
    // here has), with each body's two powers worked out again only when its damping or the step
    // changed: the same factors, so the same velocities.
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->isStaticOrKinematicObject()) continue;
        BodyRecord* r = RecordOf(body);
        const btScalar linear = body->getLinearDamping(), angular = body->getAngularDamping();
        if (linear != r->keptForLinear || angular != r->keptForAngular || timeStep != r->keptForStep) {
            r->keptLinear = btPow(btScalar(1) - linear, timeStep);
            r->keptAngular = btPow(btScalar(1) - angular, timeStep);
            r->keptForLinear = linear;
            r->keptForAngular = angular;
            r->keptForStep = timeStep;
        }
        btVector3 v = body->getLinearVelocity(), w = body->getAngularVelocity();
        v *= r->keptLinear;
        w *= r->keptAngular;
        body->setLinearVelocity(v);
        body->setAngularVelocity(w);
    }
}

void SimulationWorld::solveConstraints(btContactSolverInfo& info) {
    btDiscreteDynamicsWorld::solveConstraints(info);
    for (const FaceSupport& s : m_supports) s.Apply(info.m_timeStep, info.m_erp);
    m_supports.clear();
    ++m_step;
}

void SimulationWorld::integrateTransforms(btScalar timeStep) {
    m_moving.resize(0);
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->isActive() && !body->isStaticOrKinematicObject() && body->getLinearVelocity().isZero() &&
            body->getAngularVelocity().isZero()) {
            // At rest: it stays exactly where it is, with nothing to interpolate.
            body->setHitFraction(1);
            body->setInterpolationLinearVelocity(btVector3(0, 0, 0));
            body->setInterpolationAngularVelocity(btVector3(0, 0, 0));
            continue;
        }
        m_moving.push_back(body);
    }
    if (m_moving.size() > 0) integrateTransformsInternal(&m_moving[0], m_moving.size(), timeStep);
}

void SimulationWorld::updateAabbs() {
    // Bullet's pass (every object awake, or all when asked, in the world's order), with a box's
    // bounds worked out here and handed straight to the broadphase: the crowd's pieces are all
    // boxes, and two virtual calls and Bullet's copy of the bounds cost as much as the sums.
    // Anything else, and a box too large to be right, takes Bullet's own way.
    if (getDispatchInfo().m_useContinuous) {
        btCollisionWorld::updateAabbs();
        return;
    }
    const btScalar threshold = gContactBreakingThreshold;
    btBroadphaseInterface* broadphase = getBroadphase();
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btCollisionObject* o = m_collisionObjects[i];
        if (!m_forceUpdateAllAabbs && !o->isActive()) continue;
        const btCollisionShape* shape = o->getCollisionShape();
        if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) {
            updateSingleAabb(o);
            continue;
        }
        btVector3 lo, hi;
        BoxBounds(*static_cast<const btBoxShape*>(shape), o->getWorldTransform(), lo, hi);
        lo = btVector3(lo.x() - threshold, lo.y() - threshold, lo.z() - threshold);
        hi = btVector3(hi.x() + threshold, hi.y() + threshold, hi.z() + threshold);
        if (!o->isStaticObject() && !((hi - lo).length2() < btScalar(1e12))) {
            updateSingleAabb(o);  // Bullet takes it out of the simulation
            continue;
        }
        broadphase->setAabb(o->getBroadphaseHandle(), lo, hi, m_dispatcher1);
    }
}

btScalar CrowdSolver::solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                 int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                 const btContactSolverInfo& info, btIDebugDraw* debugDrawer,
                                 btDispatcher* dispatcher) {
    // Bodies come in with companion id -1 (the solver leaves them so); -2 marks a body that a
    // contact or a joint of this group names.
    constexpr int kNamed = -2;
    m_named.resize(0);
    auto mark = [this](const btCollisionObject* o) {
        if (o->getCompanionId() != -1) return;
        auto* named = const_cast<btCollisionObject*>(o);
        named->setCompanionId(kNamed);
        m_named.push_back(named);
    };
    for (int i = 0; i < numManifolds; ++i) {
        mark(manifolds[i]->getBody0());
        mark(manifolds[i]->getBody1());
    }
    for (int i = 0; i < numConstraints; ++i) {
        mark(&constraints[i]->getRigidBodyA());
        mark(&constraints[i]->getRigidBodyB());
    }
    m_involved.resize(0);
    for (int i = 0; i < numBodies; ++i) {
        btCollisionObject* o = bodies[i];
        btRigidBody* body = btRigidBody::upcast(o);
        bool named = o->getCompanionId() == kNamed;
        if (named || !body || body->getInvMass() == 0 || !body->getAngularVelocity().isZero() ||
            !body->getTotalTorque().isZero()) {
            m_involved.push_back(o);
            continue;
        }
        // What the solver does for a body without contacts: its forces over the step, nothing else.
        body->setLinearVelocity(body->getLinearVelocity() + body->getTotalForce() * body->getInvMass() * info.m_timeStep);
    }
    for (int i = 0; i < m_named.size(); ++i) m_named[i]->setCompanionId(-1);
    if (m_involved.size() == 0 && numManifolds == 0 && numConstraints == 0) return 0;
    // Bullet sizes its pool of solver bodies to each group exactly, so a crowd whose contacts
    // grow by a few bodies a step moves the whole pool each time; room to spare is kept instead.
    if (m_tmpSolverBodyPool.capacity() < m_involved.size() + 1)
        m_tmpSolverBodyPool.reserve(2 * (m_involved.size() + 1));
    return btSequentialImpulseConstraintSolver::solveGroup(m_involved.size() ? &m_involved[0] : nullptr,
                                                          m_involved.size(), manifolds, numManifolds, constraints,
                                                          numConstraints, info, debugDrawer, dispatcher);
}

bool PairSet::Insert(uint64_t key) {
    if ((m_count + 1) * 2 > m_slots.size()) Grow();
    size_t mask = m_slots.size() - 1;
    for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
        if (m_slots[i] == key) return false;
        if (m_slots[i] == 0) {
            m_slots[i] = key;
            m_filled.push_back(uint32_t(i));
            ++m_count;
            return true;
        }
    }
}

bool PairSet::Contains(uint64_t key) const {
    if (m_count == 0) return false;
    size_t mask = m_slots.size() - 1;
    for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
        if (m_slots[i] == key) return true;
        if (m_slots[i] == 0) return false;
    }
}

void PairSet::Clear() {
    if (m_count == 0) return;
    if (m_filled.size() * 8 < m_slots.size())
        for (uint32_t i : m_filled) m_slots[i] = 0;
    else
        std::fill(m_slots.begin(), m_slots.end(), 0);
    m_filled.clear();
    m_count = 0;
}

void PairSet::Grow() {
    std::vector<uint64_t> old;
    old.swap(m_slots);
    m_slots.assign(std::max<size_t>(64, old.size() * 2), 0);
    m_filled.clear();
    m_count = 0;
    for (uint64_t k : old)
        if (k) Insert(k);
}

Collider* BodyRecord::ColliderAt(int childIndex) const {
    if (colliders.empty()) return nullptr;
    if (childIndex < 0 || size_t(childIndex) >= colliders.size()) return colliders.front();
    return colliders[size_t(childIndex)];
}

bool PhysicsWorld::PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    // The proxies carry their layer and its row of the matrix: layers that ignore each other (a
    // crowd's own figures) are turned away before their records are read.
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask)) return false;
    return world->MayInteract(*RecordOf(p0), *RecordOf(p1));
}

PhysicsWorld::MemoryFirst::MemoryFirst() { bullet_memory::Install(); }

PhysicsWorld::PhysicsWorld() {
    for (auto& m : m_layerMasks) m = ~0u;
    m_filter.world = this;
    m_boxBox.supports = &m_world.supports();
    m_boxBox.step = &m_world.step();
    m_dispatcher.step = &m_world.step();
    m_dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &m_boxBox);
    m_broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&m_filter);
    // Static boxes only change their bounds when gameplay moves them, and then we say so.
    m_world.setForceUpdateAllAabbs(false);
    // No continuous collision: bounds are the bodies' own, not swept to where they may go.
    m_world.getDispatchInfo().m_useContinuous = false;
}

PhysicsWorld::~PhysicsWorld() {
    for (ObjectEntry* e : m_entries) {
        TearDown(e);
        for (Collider* c : e->colliders) {
            c->m_world = nullptr;
            c->m_entry = nullptr;
            c->m_serial = 0;
        }
        if (e->rigidbody) {
            e->rigidbody->m_world = nullptr;
            e->rigidbody->m_entry = nullptr;
        }
    }
}

// ---- membership ----

ObjectEntry* PhysicsWorld::EntryFor(GameObject* go) {
    const uint64_t key = KeyOf(go->Handle());
    if (auto found = m_byObject.find(key); found != m_byObject.end()) return found->second.get();
    ObjectEntry* e = nullptr;
    if (m_spareEntries.empty()) {
        auto& slot = m_byObject[key];
        slot = std::make_unique<ObjectEntry>();
        e = slot.get();
    } else {
        // As new, keeping only the room its lists had.
        auto node = std::move(m_spareEntries.back());
        m_spareEntries.pop_back();
        node.key() = key;
        e = node.mapped().get();
        std::vector<Collider*> colliders = std::move(e->colliders);
        std::vector<std::unique_ptr<BodyRecord>> records = std::move(e->records);
        colliders.clear();
        records.clear();
        *e = ObjectEntry{};
        e->colliders = std::move(colliders);
        e->records = std::move(records);
        m_byObject.insert(std::move(node));
    }
    e->go = go;
    e->handle = go->Handle();
    m_entries.push_back(e);
    return e;
}

void PhysicsWorld::ReleaseIfEmpty(ObjectEntry* e) {
    if (!e->colliders.empty() || e->rigidbody) return;
    TearDown(e);
    m_entries.erase(std::find(m_entries.begin(), m_entries.end(), e));
    m_spareEntries.push_back(m_byObject.extract(KeyOf(e->handle)));
}

void PhysicsWorld::Attach(Collider* c) {
    if (c->m_world) return;
    ObjectEntry* e = EntryFor(c->gameObject());
    c->m_world = this;
    c->m_entry = e;
    if (++m_nextSerial == 0) ++m_nextSerial;
    c->m_serial = m_nextSerial;
    e->colliders.push_back(c);
    // Colliders join by the dozen (a formation ring), and the cast remembers the types that are not
    // character controllers.
    auto* cc = CastComponent<CharacterController>(c);
    c->m_character = cc != nullptr;
    if (cc && !e->mover) e->mover = cc;
    MarkDirty(e);
}

void PhysicsWorld::Detach(Collider* c) {
    ObjectEntry* e = c->m_entry;
    if (!e) return;
    TearDown(e);
    e->colliders.erase(std::find(e->colliders.begin(), e->colliders.end(), c));
    if (e->mover && static_cast<Collider*>(e->mover) == c) {
        e->mover = nullptr;
        for (Collider* other : e->colliders)
            if (auto* cc = dynamic_cast<CharacterController*>(other)) {
                e->mover = cc;
                break;
            }
    }
    c->m_world = nullptr;
    c->m_entry = nullptr;
    c->m_serial = 0;
    MarkDirty(e);
    ReleaseIfEmpty(e);
}

void PhysicsWorld::Attach(Rigidbody* rb) {
    if (rb->m_world) return;
    ObjectEntry* e = EntryFor(rb->gameObject());
    if (e->rigidbody) {
        LogWarning("Rigidbody on '" + rb->name() +
                   "': the object already has a Rigidbody; this one is ignored");
        return;
    }
    e->rigidbody = rb;
    rb->m_world = this;
    rb->m_entry = e;
    MarkDirty(e);
}

void PhysicsWorld::Detach(Rigidbody* rb) {
    ObjectEntry* e = rb->m_entry;
    if (!e) return;
    TearDown(e);
    e->rigidbody = nullptr;
    rb->m_world = nullptr;
    rb->m_entry = nullptr;
    // A body that leaves the world comes back at rest, with nothing pending (pooled figures).
    rb->m_velocity = rb->m_angularVelocity = glm::vec3(0);
    rb->m_pending = false;
    rb->m_force = rb->m_impulse = rb->m_velocityChange = rb->m_acceleration = glm::vec3(0);
    rb->m_torque = rb->m_torqueImpulse = rb->m_angularVelocityChange = rb->m_angularAcceleration =
        glm::vec3(0);
    MarkDirty(e);
    ReleaseIfEmpty(e);
}

// ---- building the Bullet side ----

void PhysicsWorld::EnsureBuilt(ObjectEntry* e) {
    if (!e->built || e->dirty) Rebuild(e);
}

void PhysicsWorld::Rebuild(ObjectEntry* e) {
    TearDown(e);
    Build(e);
}

void PhysicsWorld::TearDown(ObjectEntry* e) {
    if (!e->built) return;
    if (e->rigid && e->rigid->kind == BodyRecord::Kind::Dynamic && e->rigidbody) {
        e->rigidbody->m_velocity = ToGlm(e->rigid->body->getLinearVelocity());
        e->rigidbody->m_angularVelocity = ToGlm(e->rigid->body->getAngularVelocity());
    }
    for (auto it = e->records.rbegin(); it != e->records.rend(); ++it) RemoveRecord(it->get());
    e->records.clear();
    e->rigid = nullptr;
    e->capsule = nullptr;
    e->built = false;
}

void PhysicsWorld::Build(ObjectEntry* e) {
    e->built = true;
    e->dirty = false;
    e->applied = {};
    e->layer = e->go->layer();
    e->go->transform()->GetWorldPose(e->position, e->rotation, e->scale);
    e->poseStamp = 0;

    std::vector<BoxCollider*> solids, triggers;
    for (Collider* c : e->colliders)
        if (auto* box = dynamic_cast<BoxCollider*>(c)) (box->isTrigger ? triggers : solids).push_back(box);
    bool carried = e->rigidbody || e->mover;
    if (e->rigidbody)
        BuildRigid(e, solids);
    else
        for (BoxCollider* box : solids)
            AddBoxRecord(e, box, carried ? BodyRecord::Kind::Follower : BodyRecord::Kind::Static);
    for (BoxCollider* box : triggers)
        AddBoxRecord(e, box, carried ? BodyRecord::Kind::Follower : BodyRecord::Kind::Static);
    if (e->mover) BuildCapsule(e);
    ApplyBodySettings(e, true);
}

btTransform PhysicsWorld::RecordTransform(const BodyRecord& r) const {
    const ObjectEntry& e = *r.entry;
    btTransform t(ToBt(e.rotation), ToBt(e.position));
    // A compound carries its boxes' centres itself, an empty body sits at the object's origin.
    if (r.compound() || r.sources.empty()) return t;
    if (r.kind == BodyRecord::Kind::Mover) {
        // The capsule stays upright whatever the object's rotation.
        glm::vec3 c = e.position + e.rotation * (e.mover->center * e.scale);
        return btTransform(btQuaternion::getIdentity(), ToBt(c));
    }
    glm::vec3 c = e.position + e.rotation * (r.sources.front().center * e.scale);
    t.setOrigin(ToBt(c));
    return t;
}

BodyRecord* PhysicsWorld::AddBoxRecord(ObjectEntry* e, BoxCollider* box, BodyRecord::Kind kind) {
    auto r = std::make_unique<BodyRecord>();
    r->kind = kind;
    r->trigger = box->isTrigger;
    r->entry = e;
    r->colliders = {box};
    r->sources = {{box->size, box->center}};
    r->shape = std::make_unique<btBoxShape>(HalfExtents(box->size, e->scale));
    int flags = box->isTrigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
    if (kind == BodyRecord::Kind::Static) {
        r->object = std::make_unique<btCollisionObject>();
        flags |= btCollisionObject::CF_STATIC_OBJECT;
    } else {
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, r->shape.get());
        auto body = std::make_unique<btRigidBody>(info);
        r->body = body.get();
        r->object = std::move(body);
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    }
    r->object->setCollisionShape(r->shape.get());
    r->object->setCollisionFlags(flags);
    return Adopt(e, std::move(r));
}

void PhysicsWorld::BuildRigid(ObjectEntry* e, const std::vector<BoxCollider*>& solids) {
    Rigidbody* rb = e->rigidbody;
    auto r = std::make_unique<BodyRecord>();
    r->kind = rb->isKinematic ? BodyRecord::Kind::Follower : BodyRecord::Kind::Dynamic;
    r->entry = e;
    e->kinematicBuilt = rb->isKinematic;
    for (BoxCollider* box : solids) {
        r->colliders.push_back(box);
        r->sources.push_back({box->size, box->center});
    }
    if (solids.empty()) {
        // A body without a solid box still falls and can be pushed by forces; it touches nothing.
        r->shape = std::make_unique<btEmptyShape>();
    } else if (solids.size() == 1) {
        // One box: the body sits at the box's centre (its centre of mass), no compound needed.
        r->shape = std::make_unique<btBoxShape>(HalfExtents(solids[0]->size, e->scale));
    } else {
        auto compound = std::make_unique<btCompoundShape>(false, int(solids.size()));
        for (BoxCollider* box : solids) {
            auto child = std::make_unique<btBoxShape>(HalfExtents(box->size, e->scale));
            compound->addChildShape(btTransform(btQuaternion::getIdentity(), ToBt(box->center * e->scale)),
                                    child.get());
            r->childShapes.push_back(std::move(child));
        }
        r->shape = std::move(compound);
    }
    bool dynamic = r->kind == BodyRecord::Kind::Dynamic;
    btRigidBody::btRigidBodyConstructionInfo info(dynamic ? std::max(rb->mass, kMinMass) : 0, nullptr,
                                                  r->shape.get());
    auto body = std::make_unique<btRigidBody>(info);
    r->body = body.get();
    r->object = std::move(body);
    if (dynamic) {
        // Gravity is set per body (useGravity); no gyroscopic term, so frozen rotation axes stay put.
        r->body->setFlags(BT_DISABLE_WORLD_GRAVITY);
    } else {
        r->object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
    }
    e->rigid = r.get();
    Adopt(e, std::move(r));
}

void PhysicsWorld::BuildCapsule(ObjectEntry* e) {
    CharacterController* cc = e->mover;
    auto r = std::make_unique<BodyRecord>();
    r->kind = BodyRecord::Kind::Mover;
    r->entry = e;
    r->colliders = {cc};
    r->sources = {{glm::vec3(cc->radius, cc->height, 0), cc->center}};
    CapsuleSize size = CapsuleOf(*cc, e->scale);
    r->shape = std::make_unique<btCapsuleShape>(size.radius, size.height - 2 * size.radius);
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, r->shape.get());
    auto body = std::make_unique<btRigidBody>(info);
    r->body = body.get();
    r->object = std::move(body);
    r->object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
    e->capsule = r.get();
    Adopt(e, std::move(r));
}

BodyRecord* PhysicsWorld::Adopt(ObjectEntry* e, std::unique_ptr<BodyRecord> r) {
    // A new body starts at its object's pose, with no motion to interpolate from.
    r->object->setUserPointer(r.get());
    btTransform t = RecordTransform(*r);
    r->object->setWorldTransform(t);
    r->object->setInterpolationWorldTransform(t);
    r->placed = t;
    BodyRecord* raw = r.get();
    e->records.push_back(std::move(r));
    AddToWorld(raw);
    return raw;
}

void PhysicsWorld::AddToWorld(BodyRecord* r) {
    // A layer change or a new matrix rebuilds the records, so these stay current.
    int layer = r->entry->layer;
    int group = int(1u << layer), mask = int(m_layerMasks[layer]);
    if (r->body)
        m_world.addRigidBody(r->body, group, mask);
    else
        m_world.addCollisionObject(r->object.get(), group, mask);
    switch (r->kind) {
        case BodyRecord::Kind::Static:
            // Like Bullet's own static bodies: pairs of a static box and a sleeping body are skipped.
            r->object->setActivationState(ISLAND_SLEEPING);
            break;
        case BodyRecord::Kind::Follower:
        case BodyRecord::Kind::Mover:
            r->object->forceActivationState(DISABLE_DEACTIVATION);
            break;
        case BodyRecord::Kind::Dynamic:
            break;
    }
    if (r->kind != BodyRecord::Kind::Dynamic) {
        btVector3 lo, hi;
        r->object->getCollisionShape()->getAabb(r->object->getWorldTransform(), lo, hi);
        WakeBodiesAround(lo, hi);
    }
}

void PhysicsWorld::RemoveRecord(BodyRecord* r) {
    if (r->kind != BodyRecord::Kind::Dynamic) {
        // Bodies resting on something that disappears must fall.
        btVector3 lo, hi;
        r->object->getCollisionShape()->getAabb(r->object->getWorldTransform(), lo, hi);
        WakeBodiesAround(lo, hi);
    }
    if (r->body)
        m_world.removeRigidBody(r->body);
    else
        m_world.removeCollisionObject(r->object.get());
}

void PhysicsWorld::WakeBodiesAround(const btVector3& lo, const btVector3& hi) {
    WakeCallback wake;
    m_broadphase.aabbTest(lo, hi, wake);
}

void PhysicsWorld::WakeBodiesAround(const btVector3& lo0, const btVector3& hi0, const btVector3& lo1,
                                    const btVector3& hi1) {
    WakeEitherCallback wake;
    wake.first = btDbvtVolume::FromMM(lo0, hi0);
    wake.second = btDbvtVolume::FromMM(lo1, hi1);
    btVector3 lo = lo0, hi = hi0;
    lo.setMin(lo1);
    hi.setMax(hi1);
    m_broadphase.aabbTest(lo, hi, wake);
}

void PhysicsWorld::ApplyBodySettings(ObjectEntry* e, bool force) {
    Rigidbody* rb = e->rigidbody;
    BodyRecord* r = e->rigid;
    if (!rb || !r || r->kind != BodyRecord::Kind::Dynamic) return;
    btRigidBody* body = r->body;
    AppliedBodySettings& a = e->applied;
    float mass = std::max(rb->mass, kMinMass);
    if (force || mass != a.mass) {
        btVector3 inertia(0, 0, 0);
        if (r->shape->getShapeType() == EMPTY_SHAPE_PROXYTYPE)
            inertia = btVector3(1, 1, 1) * (mass / 6);
        else
            r->shape->calculateLocalInertia(mass, inertia);
        body->setMassProps(mass, inertia);
        body->updateInertiaTensor();
        a.mass = mass;
    }
    if (force || rb->drag != a.drag || rb->angularDrag != a.angularDrag) {
        body->setDamping(Damping(rb->drag), Damping(rb->angularDrag));
        a.drag = rb->drag;
        a.angularDrag = rb->angularDrag;
    }
    if (force || int(rb->constraints) != a.constraints) {
        btVector3 lin = Factors(rb->constraints, false), ang = Factors(rb->constraints, true);
        body->setLinearFactor(lin);
        body->setAngularFactor(ang);
        body->setLinearVelocity(body->getLinearVelocity() * lin);
        body->setAngularVelocity(body->getAngularVelocity() * ang);
        a.constraints = int(rb->constraints);
    }
    glm::vec3 g = rb->useGravity ? m_gravity : glm::vec3(0);
    if (force || rb->useGravity != a.useGravity || g != a.gravity) {
        body->setGravity(ToBt(g));
        a.useGravity = rb->useGravity;
        a.gravity = g;
    }
    if (force) {
        // The velocities the component kept while the body did not exist.
        body->setLinearVelocity(ToBt(rb->m_velocity) * body->getLinearFactor());
        body->setAngularVelocity(ToBt(rb->m_angularVelocity) * body->getAngularFactor());
    }
}

bool PhysicsWorld::BodySettingsChanged(const Rigidbody& rb, const AppliedBodySettings& a) const {
    // What ApplyBodySettings compares, without its call for the bodies nothing was changed on.
    if (std::max(rb.mass, kMinMass) != a.mass || rb.drag != a.drag || rb.angularDrag != a.angularDrag ||
        int(rb.constraints) != a.constraints || rb.useGravity != a.useGravity)
        return true;
    return (rb.useGravity ? m_gravity : glm::vec3(0)) != a.gravity;
}

void PhysicsWorld::ApplyPendingForces(ObjectEntry* e, float dt) {
    Rigidbody* rb = e->rigidbody;
    if (!rb || !rb->m_pending) return;
    rb->m_pending = false;
    BodyRecord* r = e->rigid;
    if (r && r->kind == BodyRecord::Kind::Dynamic) {
        btRigidBody* body = r->body;
        btScalar invMass = body->getInvMass();
        btVector3 dv = (ToBt(rb->m_force) * invMass + ToBt(rb->m_acceleration)) * dt +
                       ToBt(rb->m_impulse) * invMass + ToBt(rb->m_velocityChange);
        btVector3 dw =
            body->getInvInertiaTensorWorld() * (ToBt(rb->m_torque) * dt + ToBt(rb->m_torqueImpulse)) +
            ToBt(rb->m_angularAcceleration) * dt + ToBt(rb->m_angularVelocityChange);
        if (!dv.fuzzyZero() || !dw.fuzzyZero()) {
            // Applied as velocity changes, each masked by the frozen axes, so a frozen axis never
            // moves whatever the inertia's coupling between axes.
            body->setLinearVelocity(body->getLinearVelocity() + dv * body->getLinearFactor());
            body->setAngularVelocity(body->getAngularVelocity() + dw * body->getAngularFactor());
            body->activate(true);
        }
        if (rb->m_wakeUp) body->activate(true);
    }
    rb->m_wakeUp = false;
    rb->m_force = rb->m_impulse = rb->m_velocityChange = rb->m_acceleration = glm::vec3(0);
    rb->m_torque = rb->m_torqueImpulse = rb->m_angularVelocityChange = rb->m_angularAcceleration =
        glm::vec3(0);
}

btRigidBody* PhysicsWorld::DynamicBodyOf(const Rigidbody* rb) {
    ObjectEntry* e = rb->m_entry;
    if (!e || e->rigidbody != rb || !e->rigid || e->rigid->kind != BodyRecord::Kind::Dynamic) return nullptr;
    return e->rigid->body;
}

void PhysicsWorld::SetBodyVelocity(Rigidbody* rb, const glm::vec3& v, bool angular) {
    btRigidBody* body = DynamicBodyOf(rb);
    if (!body) return;
    if (angular)
        body->setAngularVelocity(ToBt(v) * body->getAngularFactor());
    else
        body->setLinearVelocity(ToBt(v) * body->getLinearFactor());
    body->activate(true);
}

// ---- before the step ----

PhysicsWorld::ShapeEdit PhysicsWorld::ShapesChanged(const ObjectEntry* e, const glm::vec3& scale) const {
    ShapeEdit edit = scale != e->scale ? ShapeEdit::InPlace : ShapeEdit::None;
    for (auto& r : e->records) {
        if (r->kind == BodyRecord::Kind::Mover) {
            const CharacterController* cc = e->mover;
            if (glm::vec3(cc->radius, cc->height, 0) != r->sources[0].size ||
                cc->center != r->sources[0].center || scale != e->scale)
                return ShapeEdit::Rebuild;
            continue;
        }
        for (size_t i = 0; i < r->colliders.size(); ++i) {
            auto* box = static_cast<const BoxCollider*>(r->colliders[i]);
            if (box->isTrigger != r->trigger) return ShapeEdit::Rebuild;
            const BoxSource& s = r->sources[i];
            if (SameBox(*box, s)) continue;
            edit = ShapeEdit::InPlace;
        }
    }
    return edit;
}

// The check every entry gets before every step (most hold their pose and shapes), so it looks
// no further than the first edit and is inline in Sync.
inline bool PhysicsWorld::ShapesAsBuilt(const ObjectEntry* e) const {
    if (e->scale != e->scale) return false;  // a scale that is not a number is edited every step
    for (auto& r : e->records) {
        if (r->kind == BodyRecord::Kind::Mover) {
            const CharacterController* cc = e->mover;
            if (glm::vec3(cc->radius, cc->height, 0) != r->sources[0].size || cc->center != r->sources[0].center)
                return false;
            continue;
        }
        const size_t n = r->colliders.size();
        for (size_t i = 0; i < n; ++i) {
            auto* box = static_cast<const BoxCollider*>(r->colliders[i]);
            if (box->isTrigger != r->trigger || !SameBox(*box, r->sources[i])) return false;
        }
    }
    return true;
}

void PhysicsWorld::UpdateShapesInPlace(ObjectEntry* e) {
    for (auto& r : e->records) {
        if (r->kind == BodyRecord::Kind::Mover) continue;  // capsules are rebuilt
        for (size_t i = 0; i < r->colliders.size(); ++i) {
            auto* box = static_cast<BoxCollider*>(r->colliders[i]);
            r->sources[i] = {box->size, box->center};
            if (r->compound()) {
                auto* compound = static_cast<btCompoundShape*>(r->shape.get());
                ResizeBox(r->childShapes[i].get(), HalfExtents(box->size, e->scale));
                compound->updateChildTransform(
                    int(i), btTransform(btQuaternion::getIdentity(), ToBt(box->center * e->scale)), false);
            } else if (r->shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
                ResizeBox(static_cast<btBoxShape*>(r->shape.get()), HalfExtents(box->size, e->scale));
            }
        }
        if (r->compound()) static_cast<btCompoundShape*>(r->shape.get())->recalculateLocalAabb();
        // Contact points cached in the pair manifolds still lie on the old surfaces (a shrunk box
        // would stand on them); the next step finds the pairs' points afresh, so no contact
        // lapses for a frame. Before a step the pairs of every resized record are dropped in one
        // walk over the pairs (a growing crowd resizes hundreds a frame).
        if (m_syncingForStep) {
            r->resized = true;
            m_anyResized = true;
        } else if (btBroadphaseProxy* proxy = r->object->getBroadphaseHandle()) {
            m_broadphase.getOverlappingPairCache()->cleanProxyFromPairs(proxy, &m_dispatcher);
        }
    }
    if (e->rigid && e->rigid->kind == BodyRecord::Kind::Dynamic) {
        e->applied.mass = -1;  // new inertia for the new size
        ApplyBodySettings(e, false);
    }
}

void PhysicsWorld::PlaceRecords(ObjectEntry* e, bool teleport) {
    for (auto& rp : e->records) {
        BodyRecord* r = rp.get();
        btTransform t = RecordTransform(*r);
        btCollisionObject* o = r->object.get();
        switch (r->kind) {
            case BodyRecord::Kind::Static: {
                // What rested on the box where it was, and what it now overlaps, must move.
                btVector3 oldLo, oldHi, lo, hi;
                ShapeBounds(*o->getCollisionShape(), o->getWorldTransform(), oldLo, oldHi);
                o->setWorldTransform(t);
                ShapeBounds(*o->getCollisionShape(), t, lo, hi);
                WakeBodiesAround(oldLo, oldHi, lo, hi);
                // Its new bounds as Bullet's updateSingleAabb would hand them to the broadphase
                // (with room for contacts; a static box always), from the box just worked out.
                const btVector3 room(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
                m_broadphase.setAabb(o->getBroadphaseHandle(), lo - room, hi + room, &m_dispatcher);
                continue;
            }
            case BodyRecord::Kind::Follower:
                // Bullet gives a kinematic body the velocity of this move, so it pushes what it meets.
                o->setWorldTransform(t);
                break;
            case BodyRecord::Kind::Mover:
                o->setWorldTransform(t);
                if (teleport) o->setInterpolationWorldTransform(t);
                break;
            case BodyRecord::Kind::Dynamic:
                o->setWorldTransform(t);
                o->setInterpolationWorldTransform(t);
                r->placed = t;
                r->body->updateInertiaTensor();
                r->body->activate(true);
                break;
        }
        // Before a step Bullet refreshes the bounds of everything awake itself; only static
        // boxes (above), and anything placed between steps (for a mover's sweeps), need it now.
        if (!m_syncingForStep) m_world.updateSingleAabb(o);
    }
}

// Never built, marked, moved to another layer or switched between kinematic and simulated.
inline bool PhysicsWorld::NeedsRebuild(const ObjectEntry* e) {
    return !e->built || e->dirty || e->go->layer() != e->layer ||
           (e->rigidbody && e->rigidbody->isKinematic != e->kinematicBuilt);
}

// Built as it stands, holding its object's pose and shapes: Sync has nothing to do. Most
// entries before a step (the road, the figures at rest), so the step asks this inline first.
inline bool PhysicsWorld::InSync(const ObjectEntry* e) const {
    return !NeedsRebuild(e) && e->go->transform()->worldStamp() == e->poseStamp && ShapesAsBuilt(e);
}

void PhysicsWorld::Sync(ObjectEntry* e) {
    if (NeedsRebuild(e)) {
        Rebuild(e);
        return;
    }
    Transform* t = e->go->transform();
    const uint64_t stamp = t->worldStamp();
    // Still the pose the entry holds: only an edit of the colliders can need work (it takes the
    // full path below, which reads the pose).
    if (stamp == e->poseStamp && ShapesAsBuilt(e)) return;
    glm::vec3 p, scale;
    glm::quat q;
    t->GetWorldPose(p, q, scale);
    e->poseStamp = 0;
    switch (ShapesChanged(e, scale)) {
        case ShapeEdit::Rebuild:
            Rebuild(e);
            return;
        case ShapeEdit::InPlace:
            e->scale = scale;
            UpdateShapesInPlace(e);
            e->position = p;
            e->rotation = q;
            PlaceRecords(e, true);
            return;
        case ShapeEdit::None:
            break;
    }
    if (p != e->position || q != e->rotation) {
        e->position = p;
        e->rotation = q;
        PlaceRecords(e, true);
    }
    // A pose that is not a number never compares equal: it is placed again every step.
    if (p == e->position && q == e->rotation && scale == e->scale) e->poseStamp = stamp;
}

// ---- the step ----

void PhysicsWorld::Step(float dt) {
    m_syncingForStep = dt > 0;
    for (ObjectEntry* e : m_entries) {
        if (!InSync(e)) Sync(e);
        if (e->rigid && e->rigid->kind == BodyRecord::Kind::Dynamic && e->rigidbody &&
            BodySettingsChanged(*e->rigidbody, e->applied))
            ApplyBodySettings(e, false);
    }
    m_syncingForStep = false;
    if (m_anyResized) DropPairsOfResized();
    if (dt <= 0) return;  // a paused frame: nothing moves, nothing begins
    for (ObjectEntry* e : m_entries) {
        // Only a body with forces or velocity changes waiting has anything to apply.
        if (e->rigidbody && e->rigidbody->m_pending) ApplyPendingForces(e, dt);
        if (BodyRecord* r = e->rigid; r && r->kind == BodyRecord::Kind::Dynamic) {
            r->preVelocity = r->body->getLinearVelocity();
            r->preAngular = r->body->getAngularVelocity();
        }
    }

    m_touchingNow.Clear();
    m_began.clear();  // m_beganIndex was emptied with the last step's events
    int steps = std::max(1, int(std::ceil(dt / kMaxStep - 1e-3f)));
    btScalar h = dt / btScalar(steps);
    for (int i = 0; i < steps; ++i) {
        m_world.stepSimulation(h, 0);
        CollectManifolds();
    }
    for (const MoverTouch& t : m_moverTouches) {
        Collider* mover = LiveCollider(t.mover, t.moverSerial);
        Collider* other = LiveCollider(t.other, t.otherSerial);
        if (mover && other) AddTouch(mover, other, t.trigger, t.relativeVelocity, &t.point, 1);
    }
    m_moverTouches.clear();
    WriteBack();
    m_touching.Swap(m_touchingNow);
    // The index's buckets stay as large as the busiest step made them (a war's first contacts):
    // a few keys are taken out one by one rather than by clearing every bucket.
    if (m_began.size() * 16 < m_beganIndex.bucket_count())
        for (const ContactEvent& ev : m_began) m_beganIndex.erase(ev.key);
    else
        m_beganIndex.clear();
    std::vector<ContactEvent> events;
    events.swap(m_began);
    Dispatch(events);
}

void PhysicsWorld::DropPairsOfResized() {
    struct Dropper : btOverlapCallback {
        btOverlappingPairCache* cache = nullptr;
        btDispatcher* dispatcher = nullptr;
        bool processOverlap(btBroadphasePair& pair) override {
            if (RecordOf(pair.m_pProxy0)->resized || RecordOf(pair.m_pProxy1)->resized)
                cache->cleanOverlappingPair(pair, dispatcher);
            return false;  // the pair stays; only its contact points go
        }
    } dropper;
    dropper.cache = m_broadphase.getOverlappingPairCache();
    dropper.dispatcher = &m_dispatcher;
    dropper.cache->processAllOverlappingPairs(&dropper, &m_dispatcher);
    for (ObjectEntry* e : m_entries)
        for (auto& r : e->records) r->resized = false;
    m_anyResized = false;
}

void PhysicsWorld::WriteBack() {
    for (ObjectEntry* e : m_entries) {
        BodyRecord* r = e->rigid;
        if (!r || r->kind != BodyRecord::Kind::Dynamic || !r->body->isActive()) continue;
        const btTransform& bt = r->body->getWorldTransform();
        if (bt == r->placed) continue;  // it did not move: the transform already says where it is
        r->placed = bt;
        Transform* t = e->go->transform();
        // A body that did not turn in this step keeps the rotation it was placed with (Bullet
        // would hand back the same rotation, rounded through its matrix).
        bool turned = !r->body->getAngularVelocity().isZero();
        glm::quat q = turned ? ToGlm(bt.getRotation()) : e->rotation;
        glm::vec3 origin = ToGlm(bt.getOrigin());
        // A single box's body sits at the box's centre; the object is where that centre says.
        if (!r->compound() && !r->sources.empty()) origin -= q * (r->sources.front().center * e->scale);
        // What the transform reads back (it may round through a parent) is the pose to compare with.
        glm::quat readRotation;
        const uint64_t stamp = t->SetWorldPose(origin, turned ? &q : nullptr, e->position, readRotation);
        if (turned) e->rotation = readRotation;
        // Nothing moved the object since this step's Sync found the entry holding its pose: the
        // scale (the parent's and its own) is as it was, so is the rotation unless it turned (then
        // it is the one just read), and the position is the one just read. A number that is not
        // one would fail the next step's comparison: the sum of the seven is not a number then
        // (or when infinities cancel, which only costs the comparison).
        const btScalar sum = e->position.x + e->position.y + e->position.z + e->rotation.w + e->rotation.x +
                             e->rotation.y + e->rotation.z;
        e->poseStamp = e->poseStamp != 0 && sum == sum ? stamp : 0;
        if (e->records.size() > 1) {
            // Boxes riding on the body (its triggers) follow it.
            for (auto& other : e->records) {
                if (other.get() == r) continue;
                other->object->setWorldTransform(RecordTransform(*other));
                m_world.updateSingleAabb(other->object.get());
            }
        }
    }
}

// ---- contacts ----

bool PhysicsWorld::MayInteract(const BodyRecord& a, const BodyRecord& b) const {
    if (a.entry == b.entry) return false;
    if (!LayersCollide(a.entry->layer, b.entry->layer)) return false;
    if (a.trigger || b.trigger) {
        // A trigger notices only what moves, or is noticed by what moves.
        if (!a.moves() && !b.moves()) return false;
    } else if (a.kind != BodyRecord::Kind::Dynamic && b.kind != BodyRecord::Kind::Dynamic) {
        // Solids meet only when one of them is simulated; movers meet solids through their sweeps.
        return false;
    }
    // An object and its descendants are one thing.
    for (Transform* t = a.entry->go->transform()->parent(); t; t = t->parent())
        if (t->gameObject() == b.entry->go) return false;
    for (Transform* t = b.entry->go->transform()->parent(); t; t = t->parent())
        if (t->gameObject() == a.entry->go) return false;
    return true;
}

glm::vec3 PhysicsWorld::VelocityAt(const BodyRecord& r, const btVector3& point) const {
    switch (r.kind) {
        case BodyRecord::Kind::Static:
            return glm::vec3(0);
        case BodyRecord::Kind::Mover:
            return r.entry->mover->velocity();
        case BodyRecord::Kind::Follower: {
            btVector3 arm = point - r.body->getWorldTransform().getOrigin();
            return ToGlm(r.body->getLinearVelocity() + r.body->getAngularVelocity().cross(arm));
        }
        case BodyRecord::Kind::Dynamic: {
            btVector3 arm = point - r.body->getCenterOfMassPosition();
            return ToGlm(r.preVelocity + r.preAngular.cross(arm));
        }
    }
    return glm::vec3(0);
}

void PhysicsWorld::CollectManifolds() {
    int count = m_dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* m = m_dispatcher.getManifoldByIndexInternal(i);
        int points = m->getNumContacts();
        if (points == 0) continue;
        // Pairs were filtered when the broadphase found them (every change that matters rebuilds).
        const BodyRecord* a = RecordOf(m->getBody0());
        const BodyRecord* b = RecordOf(m->getBody1());
        bool trigger = a->trigger || b->trigger;
        bool single = !a->compound() && !b->compound();
        if (single && StillTouching(*m, a->colliders.front(), b->colliders.front())) continue;
        ContactPoint gathered[4];
        int n = 0;
        glm::vec3 relVel(0);
        for (int j = 0; j < points; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            if (pt.getDistance() > kTouchDistance) continue;
            ContactPoint cp;
            cp.point = ToGlm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * btScalar(0.5));
            cp.normal = ToGlm(pt.m_normalWorldOnB);  // from b toward a
            cp.separation = pt.getDistance();
            if (!single) {
                glm::vec3 rv =
                    VelocityAt(*b, pt.getPositionWorldOnB()) - VelocityAt(*a, pt.getPositionWorldOnA());
                AddTouch(a->ColliderAt(pt.m_index0), b->ColliderAt(pt.m_index1), trigger, rv, &cp, 1);
                continue;
            }
            if (n == 0)
                relVel = VelocityAt(*b, pt.getPositionWorldOnB()) - VelocityAt(*a, pt.getPositionWorldOnA());
            if (n < 4) gathered[n++] = cp;
        }
        if (single && n > 0)
            AddTouch(a->colliders.front(), b->colliders.front(), trigger, relVel, gathered, n);
    }
}

uint64_t PhysicsWorld::PairKey(const Collider* a, const Collider* b) {
    if (!a || !b || a == b || a->m_serial == 0 || b->m_serial == 0) return 0;
    uint32_t sa = a->m_serial, sb = b->m_serial;
    return sa < sb ? (uint64_t(sa) << 32 | sb) : (uint64_t(sb) << 32 | sa);
}

bool PhysicsWorld::StillTouching(const btPersistentManifold& m, Collider* a, Collider* b) {
    // Most pairs touching in a frame touched in the last one too (figures on the ground): they
    // need no points or velocities, only to be marked as touching now.
    const uint64_t key = PairKey(a, b);
    if (key == 0 || !m_touching.Contains(key) || m_touchingNow.Contains(key)) return false;
    for (int j = 0; j < m.getNumContacts(); ++j)
        if (m.getContactPoint(j).getDistance() <= kTouchDistance) {
            m_touchingNow.Insert(key);
            return true;
        }
    return false;
}

void PhysicsWorld::AddTouch(Collider* a, Collider* b, bool trigger, const glm::vec3& relVel,
                            const ContactPoint* points, int count) {
    const uint64_t key = PairKey(a, b);
    if (key == 0) return;
    uint32_t sa = a->m_serial, sb = b->m_serial;
    bool aFirst = sa < sb;
    if (!m_touchingNow.Insert(key)) {
        // Touching already this frame: more points for a contact that began in it.
        auto it = m_beganIndex.find(key);
        if (it == m_beganIndex.end()) return;
        ContactEvent& ev = m_began[it->second];
        for (int i = 0; i < count && ev.points.size() < 4; ++i) {
            ContactPoint p = points[i];
            if (!aFirst) p.normal = -p.normal;
            ev.points.push_back(p);
        }
        return;
    }
    if (m_touching.Contains(key)) return;  // still touching since an earlier frame
    ContactEvent ev;
    ev.key = key;
    ev.first = aFirst ? a->Handle() : b->Handle();
    ev.second = aFirst ? b->Handle() : a->Handle();
    ev.firstSerial = aFirst ? sa : sb;
    ev.secondSerial = aFirst ? sb : sa;
    ev.trigger = trigger;
    ev.relativeVelocity = aFirst ? relVel : -relVel;
    for (int i = 0; i < count; ++i) {
        ContactPoint p = points[i];
        if (!aFirst) p.normal = -p.normal;
        ev.points.push_back(p);
    }
    m_beganIndex[key] = m_began.size();
    m_began.push_back(std::move(ev));
}

Collider* PhysicsWorld::LiveCollider(ObjectHandle h, uint32_t serial) {
    auto* c = static_cast<Collider*>(HandleTable::Resolve(h));
    if (!c || c->IsDestroying() || c->m_serial != serial) return nullptr;
    return c;
}

void PhysicsWorld::RecordMoverTouch(CharacterController* cc, Collider* other, bool trigger,
                                    const glm::vec3& relVel, const ContactPoint& p) {
    MoverTouch t;
    t.mover = cc->Handle();
    t.moverSerial = cc->m_serial;
    t.other = other->Handle();
    t.otherSerial = other->m_serial;
    t.trigger = trigger;
    t.relativeVelocity = relVel;
    t.point = p;
    m_moverTouches.push_back(t);
}

void PhysicsWorld::Dispatch(std::vector<ContactEvent>& events) {
    // Bullet's pair order is its own business; ours is by the colliders' join order.
    std::sort(events.begin(), events.end(),
              [](const ContactEvent& x, const ContactEvent& y) { return x.key < y.key; });
    std::vector<ObjectHandle> components;
    // One collision filled anew for each report, so its contact list keeps its room.
    Collision collision;
    for (const ContactEvent& ev : events) {
        for (int side = 0; side < 2; ++side) {
            auto live = [&] {
                return LiveCollider(ev.first, ev.firstSerial) && LiveCollider(ev.second, ev.secondSerial);
            };
            if (!live()) break;
            Collider* self =
                LiveCollider(side == 0 ? ev.first : ev.second, side == 0 ? ev.firstSerial : ev.secondSerial);
            Collider* other =
                LiveCollider(side == 0 ? ev.second : ev.first, side == 0 ? ev.secondSerial : ev.firstSerial);
            if (!ev.trigger) {
                float sign = side == 0 ? 1.0f : -1.0f;
                collision.collider = other;
                collision.rigidbody = other->attachedRigidbody();
                collision.gameObject = other->gameObject();
                collision.transform = other->transform();
                collision.relativeVelocity = ev.relativeVelocity * sign;
                collision.contacts = ev.points;
                for (ContactPoint& p : collision.contacts) p.normal *= sign;
            }
            components.clear();
            for (auto& c : self->gameObject()->components()) components.push_back(c->Handle());
            for (ObjectHandle h : components) {
                // A handler may end the contact (deactivate, disable, destroy): then nobody else hears of it.
                if (!live()) break;
                auto* c = static_cast<Component*>(HandleTable::Resolve(h));
                if (!c || c->IsDestroying()) continue;
                if (!ev.trigger)
                    collision.rigidbody = other->attachedRigidbody();  // a handler may have removed it
                if (ev.trigger)
                    World::Safe(c, "OnTriggerEnter", [&] { c->OnTriggerEnter(other); });
                else
                    World::Safe(c, "OnCollisionEnter", [&] { c->OnCollisionEnter(collision); });
            }
        }
    }
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        LogError("Physics.IgnoreLayerCollision: layers are 0-31, got " + std::to_string(a) + " and " +
                 std::to_string(b));
        return;
    }
    if (ignore) {
        m_layerMasks[a] &= ~(1u << b);
        m_layerMasks[b] &= ~(1u << a);
    } else {
        m_layerMasks[a] |= 1u << b;
        m_layerMasks[b] |= 1u << a;
    }
    // Pairs already found by the broadphase were filtered with the old matrix: re-enter the world.
    for (ObjectEntry* e : m_entries)
        if (e->layer == a || e->layer == b) MarkDirty(e);
}

}  // namespace td
