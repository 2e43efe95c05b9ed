// Internal to the physics module: Bullet's box-box collision with a fast path for the commonest
// pair of the game, a box standing on a face of a larger static box (figures and pieces on road
// pieces). When every corner of the box lies over that face, the contacts are exactly its
// corners below the face's plane (or their middle, for a body that can only turn about the
// face's normal); otherwise, and for any other pair of boxes, Bullet's own box-box test runs.
//
// Upright bodies (free to turn only about the face's normal) standing wholly on such a face are
// held by the face directly instead of through Bullet's contact solver: their contact point is
// kept in the pair's manifold, so the touch is reported as usual, but the solver skips it, and
// after the solver the face takes away the velocity that would carry the body into it, with
// Coulomb friction from that push (FaceSupport::Apply). A crowd of figures on the road then
// costs the solver only the contacts between figures.
#pragma once
#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <LinearMath/btVector3.h>

#include <vector>

class btPersistentManifold;
class btRigidBody;

namespace td {

// A body standing on a static face in this step.
struct FaceSupport {
    btRigidBody* body = nullptr;
    btVector3 normal{0, 1, 0};  // out of the face, toward the body
    btScalar separation = 0;    // the body's distance above the face (negative: sunk in)
    btScalar friction = 0;      // the pair's combined friction

    // Applies the face's push and friction to the body's velocity after the solver ran; erp is
    // the share of a sinking that is undone per step, as for the solver's contacts.
    void Apply(btScalar timeStep, btScalar erp) const;

    // Whether the face holds the body in the step numbered `step` (marked on the body itself, so
    // the dispatcher can keep the pair away from the solver's islands at no cost).
    static void Mark(btCollisionObject* body, const btCollisionObject* face, int step);
    static bool Holds(const btCollisionObject* face, const btCollisionObject* body, int step);
};

class BoxFaceAlgorithm : public btActivatingCollisionAlgorithm {
  public:
    BoxFaceAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                     const btCollisionObjectWrapper* body1);
    ~BoxFaceAlgorithm() override;

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override;
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override;

    struct CreateFunc : btCollisionAlgorithmCreateFunc {
        // Where the pairs of this dispatcher put the supports of a step, and its number.
        std::vector<FaceSupport>* supports = nullptr;
        const int* step = nullptr;
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* body0,
                                                       const btCollisionObjectWrapper* body1) override;
    };

  private:
    static bool TurnsOnlyAbout(const btCollisionObject* object, const btVector3& normal);
    // Adds the contacts of the fast path; false when the pair needs the full test. supported:
    // the face holds the body itself in this step (a FaceSupport was recorded).
    bool FaceContacts(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                      btManifoldResult* result, bool& supported);

    // The solver skips the manifold's points while the face holds the body itself.
    void SetSupported(bool supported);

    btPersistentManifold* m_manifold = nullptr;
    bool m_ownManifold = false;
    std::vector<FaceSupport>* m_supports = nullptr;
    const int* m_step = nullptr;
    btScalar m_processingThreshold = 0;  // the manifold's own, restored when support ends
    bool m_supported = false;
};

}  // namespace td
