// Internal to the physics module: the broadphase of the physics world. Bullet's dynamic
// bounding-volume tree finds pairs of overlapping bounds; every time a body's bounds move out of
// their fattened leaf, it walks the tree for the leaf's new neighbours. A crowd packed in rings
// (a war's figures) has dozens of neighbours of its own side there, all of them thrown away by
// the layer matrix afterwards. So the bodies of a layer that ignores itself live in a tree of
// their own, one per layer, and a moving one asks only the other trees: Bullet's broadphase for
// everything else (kept as it is) and the other crowds. Bodies of the main broadphase that move
// ask the crowd trees in turn. Pairs go into one shared pair cache, and Bullet's broadphase
// drops the pairs whose leaves stopped overlapping, crowd leaves included.
//
// Which layers are crowds is read from the collision matrix when a body joins; a change of the
// matrix rebuilds the bodies of the layers it touches, so they join again under the new rule.
#pragma once
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <cstdint>
#include <vector>

namespace td {

class CrowdBroadphase : public btBroadphaseInterface {
  public:
    // layerMasks: the world's collision matrix, one row of 32 bits per layer; a proxy's group is
    // 1 << its layer.
    explicit CrowdBroadphase(const uint32_t* layerMasks);
    ~CrowdBroadphase() override;
    CrowdBroadphase(const CrowdBroadphase&) = delete;
    CrowdBroadphase& operator=(const CrowdBroadphase&) = delete;

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                   void* userPtr, int group, int mask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const override;
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
                 const btVector3& aabbMin = btVector3(0, 0, 0),
                 const btVector3& aabbMax = btVector3(0, 0, 0)) override;
    void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    btOverlappingPairCache* getOverlappingPairCache() override { return &m_cache; }
    const btOverlappingPairCache* getOverlappingPairCache() const override { return &m_cache; }
    void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
    void resetPool(btDispatcher* dispatcher) override {
        m_regionHeld = false;
        m_main.resetPool(dispatcher);
    }
    void printStats() override {}

    // Ray and box queries walk only the crowd trees of these layers (bit per layer; all of them
    // unless set). For a query whose callback turns down every proxy of the other layers anyway,
    // such as a character's sweeps, which ignore the layers its own does not collide with.
    void SetQueryLayers(uint32_t layers) { m_queryLayers = layers; }
    uint32_t queryLayers() const { return m_queryLayers; }

    // Holds a region the next ray and box queries keep to (a character's move: all its sweeps
    // and overlap tests lie within its reach of where it stands). The leaves overlapping the
    // region are listed once, in the order the trees' walks reach them; a query inside the region
    // then tests only those, with the walk's own test at the leaf, and hands the callback the same
    // proxies in the same order as the walk would. A query reaching outside the region walks the
    // trees as usual. A proxy joining, leaving or moving, and the trees' tidying, let it go.
    void HoldQueryRegion(const btVector3& aabbMin, const btVector3& aabbMax);
    void ReleaseQueryRegion() { m_regionHeld = false; }

  private:
    // A crowd proxy's stage field holds kCrowdStage + its layer (Bullet's own use 0 to 2).
    static constexpr int kCrowdStage = 1000;
    static int CrowdLayer(const btBroadphaseProxy* proxy);
    // Adds the pairs of `proxy` with everything in `volume` in the trees it does not live in
    // (ownLayer -1: a proxy of Bullet's broadphase, which only asks the crowds).
    void FindPairs(btDbvtProxy* proxy, const btDbvtVolume& volume, int ownLayer);
    void QueryCrowds(const btDbvtVolume& volume, int skipLayer, uint32_t layers, btDbvt::ICollide& collide) const;
    // Whether a query reaching over `volume` can be answered from the held region's leaves.
    bool InRegion(const btDbvtVolume& volume) const {
        return m_regionHeld && m_queryLayers == m_regionLayers && m_region.Contain(volume);
    }
    // The same for a ray from lo to hi (its corners) swept over `bounds`.
    bool RayInRegion(const btVector3& lo, const btVector3& hi, const btDbvtVolume& bounds) const;

    const uint32_t* m_layerMasks;
    btHashedOverlappingPairCache m_cache;
    btDbvtBroadphase m_main{&m_cache};
    btDbvt m_crowds[32];
    uint32_t m_crowdLayers = 0;  // a bit per layer whose crowd tree has leaves: most have none
    uint32_t m_queryLayers = ~0u;
    int m_nextId = -1;  // crowd proxies count down, Bullet's own count up: ids stay unique
    bool m_crowdMoved = false;
    // The held query region: Bullet's leaves overlapping it (its moving set's, then its fixed
    // set's), then the crowds' (lowest layer first), each in its tree's walk order.
    bool m_regionHeld = false;
    btDbvtVolume m_region;
    uint32_t m_regionLayers = 0;  // the query layers the crowd leaves were listed for
    std::vector<const btDbvtNode*> m_regionMain;
    std::vector<const btDbvtNode*> m_regionCrowds;
};

}  // namespace td
