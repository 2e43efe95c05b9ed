// Internal to the physics module: Bullet's box-box collision with a fast path for the commonest
// pair of the game, a box standing on a face of a larger static box (figures and pieces on road
// pieces). When every corner of the box lies over that face, the contacts are exactly its
// corners below the face's plane (or their middle, for a body that can only turn about the
// face's normal); otherwise, and for any other pair of boxes, Bullet's own box-box test runs.
#pragma once
#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <LinearMath/btVector3.h>

class btPersistentManifold;

namespace td {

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
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* body0,
                                                       const btCollisionObjectWrapper* body1) override;
    };

  private:
    static bool TurnsOnlyAbout(const btCollisionObject* object, const btVector3& normal);
    // Adds the contacts of the fast path; false when the pair needs the full test.
    bool FaceContacts(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                      btManifoldResult* result);

    btPersistentManifold* m_manifold = nullptr;
    bool m_ownManifold = false;
};

}  // namespace td
