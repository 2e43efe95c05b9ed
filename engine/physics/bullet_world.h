// Internal to the physics module: the Bullet world behind PhysicsSystem and the records that
// tie each scene object's physics components to Bullet collision objects. Game code never
// includes this.
//
// Ownership: PhysicsWorld owns one ObjectEntry per scene object that has a physics component
// taking part, and each entry owns its BodyRecords, which own their Bullet objects and shapes.
// Components point to their entry only while they take part. Records are torn down at once when
// a component leaves (so nothing ever points to a dead component) and rebuilt lazily, before the
// next step or the next call that needs them.
#pragma once
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/handle.h"
#include "engine/physics/box_face_algorithm.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collision.h"
#include "engine/physics/crowd_broadphase.h"

namespace td {

class BoxCollider;
class Collider;
class GameObject;
class Rigidbody;
struct ObjectEntry;

// What a box shape was built from, to tell when gameplay edited the collider.
struct BoxSource {
    glm::vec3 size{0};
    glm::vec3 center{0};
};

// One Bullet collision object.
struct BodyRecord {
    enum class Kind : uint8_t {
        Static,    // no body: a box that follows its transform when it is moved
        Follower,  // kinematic: a kinematic body, or a box riding on a body or a mover
        Dynamic,   // simulated
        Mover,     // a CharacterController's capsule
    };
    Kind kind = Kind::Static;
    bool trigger = false;
    bool resized = false;  // its shape changed in place before this step: its pairs start afresh
    ObjectEntry* entry = nullptr;
    // The colliders this object stands for; for a compound body, in child-shape order.
    std::vector<Collider*> colliders;
    std::vector<BoxSource> sources;  // per collider (boxes only)
    std::unique_ptr<btCollisionShape> shape;
    std::vector<std::unique_ptr<btBoxShape>> childShapes;  // a compound's boxes
    std::unique_ptr<btCollisionObject> object;
    btRigidBody* body = nullptr;  // object as a rigid body (all kinds but Static)
    // Velocity before the step (dynamic bodies), for the relative velocity of new contacts.
    btVector3 preVelocity{0, 0, 0};
    btVector3 preAngular{0, 0, 0};
    // Where physics last put the Bullet object (dynamic bodies): a body still there after the step
    // has not moved, and its transform is left alone.
    btTransform placed = btTransform::getIdentity();
    // The share of its velocities a dynamic body keeps over a step of its damping, as Bullet
    // works it out (two powers a body a step), kept with the damping and step it is for.
    btScalar keptLinear = 1, keptAngular = 1;
    btScalar keptForLinear = -1, keptForAngular = -1, keptForStep = -1;

    bool moves() const { return kind != Kind::Static; }
    bool compound() const { return !childShapes.empty(); }
    Collider* ColliderAt(int childIndex) const;
};

// The Rigidbody settings a body was last given.
struct AppliedBodySettings {
    float mass = -1, drag = -1, angularDrag = -1;
    bool useGravity = false;
    int constraints = -1;
    glm::vec3 gravity{0};
};

struct ObjectEntry {
    GameObject* go = nullptr;
    ObjectHandle handle;
    std::vector<Collider*> colliders;  // taking part, in the order they joined
    Rigidbody* rigidbody = nullptr;
    CharacterController* mover = nullptr;
    std::vector<std::unique_ptr<BodyRecord>> records;
    BodyRecord* rigid = nullptr;    // the Rigidbody's record
    BodyRecord* capsule = nullptr;  // the mover's record
    bool built = false;
    bool dirty = false;
    bool kinematicBuilt = false;
    int layer = 0;
    // The object's world pose as last read or written by physics; a different pose on the
    // transform means gameplay moved it.
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 scale{1};
    // The transform's world stamp while it reads exactly that pose (0: not known to): the same
    // stamp before a step means nothing moved the object since.
    uint64_t poseStamp = 0;
    AppliedBodySettings applied;
};

inline btVector3 ToBt(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
inline glm::vec3 ToGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline glm::quat ToGlm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}
inline BodyRecord* RecordOf(const btCollisionObject* o) {
    return static_cast<BodyRecord*>(o->getUserPointer());
}
inline BodyRecord* RecordOf(const btBroadphaseProxy* p) {
    return RecordOf(static_cast<const btCollisionObject*>(p->m_clientObject));
}

// A box's bounds under a transform, bit for bit as btBoxShape::getAabb works them out (the
// same products and sums in the same order), without the virtual calls.
inline void BoxBounds(const btBoxShape& box, const btTransform& t, btVector3& lo, btVector3& hi) {
    const btVector3& dims = box.getImplicitShapeDimensions();
    const btScalar margin = box.btConvexInternalShape::getMargin();  // a box keeps the stored one
    const btScalar h0 = dims.x() + margin, h1 = dims.y() + margin, h2 = dims.z() + margin;
    const btMatrix3x3& b = t.getBasis();
    btScalar extent[3];
    for (int r = 0; r < 3; ++r)
        extent[r] = btFabs(b[r][0]) * h0 + btFabs(b[r][1]) * h1 + btFabs(b[r][2]) * h2;
    const btVector3& c = t.getOrigin();
    lo = btVector3(c.x() - extent[0], c.y() - extent[1], c.z() - extent[2]);
    hi = btVector3(c.x() + extent[0], c.y() + extent[1], c.z() + extent[2]);
}

// Bullet's dynamics world without the motion prediction that only continuous collision
// detection uses (it is off): Bullet would integrate every body three times a step otherwise.
// It also lets static faces hold the upright bodies standing on them once the solver has run
// (see box_face_algorithm.h), and does not integrate bodies left at rest by the solver and the
// faces (a crowd standing or walked by hand): integrating no motion would only round their
// rotation through a quaternion and back.
class SimulationWorld : public btDiscreteDynamicsWorld {
  public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    // Filled by the collision pairs during a step, used and emptied after its solver.
    std::vector<FaceSupport>& supports() { return m_supports; }
    // The number of the step under way (it moves on after each solver run).
    const int& step() const { return m_step; }

  protected:
    void predictUnconstraintMotion(btScalar timeStep) override;
    void createPredictiveContacts(btScalar) override {}
    void solveConstraints(btContactSolverInfo& info) override;
    void integrateTransforms(btScalar timeStep) override;
    void updateAabbs() override;

  private:
    std::vector<FaceSupport> m_supports;
    btAlignedObjectArray<btRigidBody*> m_moving;  // this step's bodies to integrate
    int m_step = 1;
};

// Bullet's sequential impulse solver, handed only the bodies that take part in a contact or a
// joint of the group it solves. A body outside all of them that does not turn only gains the
// velocity of its forces (gravity) over the step, exactly as the solver would give it; a crowd
// held by the road's faces then costs the solver nothing per figure.
class CrowdSolver : public btSequentialImpulseConstraintSolver {
  public:
    btScalar solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                        int numManifolds, btTypedConstraint** constraints, int numConstraints,
                        const btContactSolverInfo& info, btIDebugDraw* debugDrawer,
                        btDispatcher* dispatcher) override;

  private:
    btAlignedObjectArray<btCollisionObject*> m_involved;  // handed to the solver
    btAlignedObjectArray<btCollisionObject*> m_named;     // marked while sorting the group
};

// Bullet's dispatcher, keeping the pairs a face holds outside the solver's islands: their
// manifolds hold only the touch to report, and sorting hundreds of them into islands every step
// is wasted work.
class SupportDispatcher : public btCollisionDispatcher {
  public:
    using btCollisionDispatcher::btCollisionDispatcher;
    const int* step = nullptr;
    bool needsResponse(const btCollisionObject* a, const btCollisionObject* b) override {
        if (step && (FaceSupport::Holds(a, b, *step) || FaceSupport::Holds(b, a, *step))) return false;
        return btCollisionDispatcher::needsResponse(a, b);
    }
};

// A set of non-zero 64-bit keys (collider pairs) that keeps its table between frames.
class PairSet {
  public:
    // True when the key was not in the set.
    bool Insert(uint64_t key);
    bool Contains(uint64_t key) const;
    void Clear();
    void Swap(PairSet& other) noexcept {
        m_slots.swap(other.m_slots);
        m_filled.swap(other.m_filled);
        std::swap(m_count, other.m_count);
    }

  private:
    static size_t Hash(uint64_t k) {
        k ^= k >> 33;
        k *= 0xff51afd7ed558ccdull;
        k ^= k >> 33;
        return size_t(k);
    }
    void Grow();
    std::vector<uint64_t> m_slots;  // 0 = empty; the size is a power of two
    // The slots holding a key, so that a few keys in a table grown by a busier frame (a war's
    // crowd) are cleared one by one instead of with the whole table.
    std::vector<uint32_t> m_filled;
    size_t m_count = 0;
};

// A pair of colliders touching in this frame, as recorded when it began.
struct ContactEvent {
    uint64_t key = 0;
    ObjectHandle first, second;  // the collider with the lower serial first
    uint32_t firstSerial = 0, secondSerial = 0;
    bool trigger = false;
    glm::vec3 relativeVelocity{0};     // second's velocity minus first's
    std::vector<ContactPoint> points;  // normals from second toward first
};

class PhysicsWorld {
  public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Components joining and leaving.
    void Attach(Collider* c);
    void Detach(Collider* c);
    void Attach(Rigidbody* rb);
    void Detach(Rigidbody* rb);

    void Step(float dt);

    void IgnoreLayerCollision(int a, int b, bool ignore);
    bool LayersCollide(int a, int b) const { return (m_layerMasks[a] >> b) & 1u; }
    glm::vec3 gravity() const { return m_gravity; }
    void SetGravity(const glm::vec3& g) { m_gravity = g; }

    // Builds the entry's Bullet side now if it waits for a rebuild.
    void EnsureBuilt(ObjectEntry* e);
    // Rigidbody access (the record when it is simulated, else null).
    btRigidBody* DynamicBodyOf(const Rigidbody* rb);
    // Applies a velocity on a simulated body, honouring frozen axes.
    void SetBodyVelocity(Rigidbody* rb, const glm::vec3& v, bool angular);

    CollisionFlags Move(CharacterController* cc, const glm::vec3& delta);

    // Whether two records may touch at all (layers, triggers, body kinds, one hierarchy).
    bool MayInteract(const BodyRecord& a, const BodyRecord& b) const;

  private:
    struct PairFilter : btOverlapFilterCallback {
        const PhysicsWorld* world = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    };
    friend struct MoverSweep;

    ObjectEntry* EntryFor(GameObject* go);
    void MarkDirty(ObjectEntry* e) { e->dirty = true; }
    void ReleaseIfEmpty(ObjectEntry* e);
    void TearDown(ObjectEntry* e);
    void Build(ObjectEntry* e);
    BodyRecord* AddBoxRecord(ObjectEntry* e, BoxCollider* box, BodyRecord::Kind kind);
    void BuildRigid(ObjectEntry* e, const std::vector<BoxCollider*>& solids);
    void BuildCapsule(ObjectEntry* e);
    // Places a newly built body at its object's pose, gives it to the object and to Bullet.
    BodyRecord* Adopt(ObjectEntry* e, std::unique_ptr<BodyRecord> r);
    void AddToWorld(BodyRecord* r);
    void RemoveRecord(BodyRecord* r);
    btTransform RecordTransform(const BodyRecord& r) const;
    void ApplyBodySettings(ObjectEntry* e, bool force);
    // Whether ApplyBodySettings(e, false) would change anything on a simulated body.
    bool BodySettingsChanged(const Rigidbody& rb, const AppliedBodySettings& a) const;
    void ApplyPendingForces(ObjectEntry* e, float dt);

    // One entry before the step, or before a Move: rebuilds, edits and teleports.
    void Sync(ObjectEntry* e);
    static bool NeedsRebuild(const ObjectEntry* e);  // Sync(e) would rebuild it
    bool InSync(const ObjectEntry* e) const;          // Sync(e) would do nothing
    void Rebuild(ObjectEntry* e);
    enum class ShapeEdit { None, InPlace, Rebuild };
    ShapeEdit ShapesChanged(const ObjectEntry* e, const glm::vec3& scale) const;
    // ShapesChanged(e, e->scale) == ShapeEdit::None, stopping at the first edit it meets.
    bool ShapesAsBuilt(const ObjectEntry* e) const;
    void UpdateShapesInPlace(ObjectEntry* e);
    // The pairs of records resized before this step lose their contact points, in one walk.
    void DropPairsOfResized();
    void PlaceRecords(ObjectEntry* e, bool teleport);
    void WakeBodiesAround(const btVector3& aabbMin, const btVector3& aabbMax);
    // The bodies around either of two boxes (a box's bounds before and after a move).
    void WakeBodiesAround(const btVector3& min0, const btVector3& max0, const btVector3& min1,
                          const btVector3& max1);
    void WriteBack();

    // Contacts.
    void CollectManifolds();
    // A pair of single boxes that touched in the last frame and still does: marked touching
    // now, true; anything else (a new touch, no touch) is left to the full path.
    bool StillTouching(const btPersistentManifold& m, Collider* a, Collider* b);
    // The key of a pair of colliders taking part (lower serial first); 0 for anything else.
    static uint64_t PairKey(const Collider* a, const Collider* b);
    void AddTouch(Collider* a, Collider* b, bool trigger, const glm::vec3& relVelBminusA,
                  const ContactPoint* points, int count);  // normals from b toward a
    void Dispatch(std::vector<ContactEvent>& events);
    glm::vec3 VelocityAt(const BodyRecord& r, const btVector3& point) const;

    // The mover's pending contacts from Move calls since the last step.
    struct MoverTouch {
        ObjectHandle mover, other;
        uint32_t moverSerial = 0, otherSerial = 0;
        bool trigger = false;
        glm::vec3 relativeVelocity{0};  // other's minus the mover's
        ContactPoint point;             // normal from the other toward the mover
    };
    static Collider* LiveCollider(ObjectHandle h, uint32_t serial);
    void RecordMoverTouch(CharacterController* cc, Collider* other, bool trigger, const glm::vec3& relVel,
                          const ContactPoint& p);

    // First of all: Bullet's memory comes from its own region from the first object on.
    struct MemoryFirst {
        MemoryFirst();
    } m_memoryFirst;
    btDefaultCollisionConfiguration m_config;
    BoxFaceAlgorithm::CreateFunc m_boxBox;
    SupportDispatcher m_dispatcher{&m_config};
    CrowdBroadphase m_broadphase{m_layerMasks};  // reads the matrix only once bodies join
    CrowdSolver m_solver;
    SimulationWorld m_world{&m_dispatcher, &m_broadphase, &m_solver, &m_config};
    PairFilter m_filter;

    std::unordered_map<uint64_t, std::unique_ptr<ObjectEntry>> m_byObject;
    std::vector<ObjectEntry*> m_entries;  // in the order objects joined: the step's fixed order
    // Entries of objects that left, with their places in m_byObject, kept for the next to join:
    // pooled figures leave and join by the dozen, and each fresh entry cost a few allocations.
    std::vector<std::unordered_map<uint64_t, std::unique_ptr<ObjectEntry>>::node_type> m_spareEntries;
    uint32_t m_nextSerial = 0;
    uint32_t m_layerMasks[32];
    glm::vec3 m_gravity{0, -9.81f, 0};

    bool m_syncingForStep = false;  // Sync runs right before a Bullet step
    bool m_anyResized = false;      // some record is marked resized
    PairSet m_touching;     // pairs touching at the end of the last frame
    PairSet m_touchingNow;  // pairs touching in this frame
    std::unordered_map<uint64_t, size_t> m_beganIndex;
    std::vector<ContactEvent> m_began;
    std::vector<MoverTouch> m_moverTouches;
};

}  // namespace td
