#include "engine/physics/crowd_broadphase.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>

namespace td {

namespace {

// Whether a spans [lo, hi] on every axis (a's lower end no higher than lo, its upper end no lower
// than hi), all three axes at once where the machine has four-wide compares; a NaN fails it.
inline bool Spans(const btDbvtVolume& a, const btVector3& lo, const btVector3& hi) {
#if defined(__SSE2__)
    const __m128 outside = _mm_or_ps(_mm_cmpnle_ps(_mm_load_ps(a.Mins().m_floats), _mm_load_ps(lo.m_floats)),
                                     _mm_cmpnge_ps(_mm_load_ps(a.Maxs().m_floats), _mm_load_ps(hi.m_floats)));
    return (_mm_movemask_ps(outside) & 7) == 0;
#else
    return a.Mins().x() <= lo.x() && a.Mins().y() <= lo.y() && a.Mins().z() <= lo.z() &&
           a.Maxs().x() >= hi.x() && a.Maxs().y() >= hi.y() && a.Maxs().z() >= hi.z();
#endif
}

// Intersect's test: a reaches from below b's upper end to above its lower end.
inline bool Overlaps(const btDbvtVolume& a, const btDbvtVolume& b) { return Spans(a, b.Maxs(), b.Mins()); }

// Contain's test: a holds the whole of b.
inline bool Holds(const btDbvtVolume& a, const btDbvtVolume& b) { return Spans(a, b.Mins(), b.Maxs()); }

// Hands every proxy the walk reaches to a broadphase callback (it makes the exact test).
struct Visitor : btDbvt::ICollide {
    btBroadphaseAabbCallback* callback = nullptr;
    void Process(const btDbvtNode* leaf) override { callback->process(static_cast<btBroadphaseProxy*>(leaf->data)); }
};

struct Collector : btDbvt::ICollide {
    std::vector<btDbvtProxy*>* proxies = nullptr;
    void Process(const btDbvtNode* leaf) override { proxies->push_back(static_cast<btDbvtProxy*>(leaf->data)); }
};

// The rest of a walk whose stack outgrew the one on the stack (a tree deeper than any the game
// builds): the same steps on a stack that grows.
template <class Visit>
[[gnu::noinline]] void WalkOverlapsDeep(std::vector<const btDbvtNode*> stack, const btDbvtVolume& volume,
                                        Visit& visit) {
    while (!stack.empty()) {
        const btDbvtNode* n = stack.back();
        stack.pop_back();
        if (n->isleaf()) {
            visit(n);
            continue;
        }
        if (Overlaps(n->childs[0]->volume, volume)) stack.push_back(n->childs[0]);
        if (Overlaps(n->childs[1]->volume, volume)) stack.push_back(n->childs[1]);
    }
}

// Calls visit(leaf) for every leaf of the tree under `root` whose volume overlaps `volume`, in
// the order btDbvt::collideTV reaches them (the same stack: the second child is looked at
// first), so pairs join the cache in the same order. Inline with the caller's visitor and a
// stack of its own: a moving body's pair search walks the main tree and the crowds every time
// it leaves its leaf, and the virtual call per leaf and Bullet's growable stack cost about as
// much as the overlap tests. A child is tested before it goes on the stack rather than after it
// comes off: the nodes that pass, and so the leaves, come in the same order, and the many that
// do not pass cost no trip through the stack.
template <class Visit>
void WalkOverlaps(const btDbvtNode* root, const btDbvtVolume& query, Visit&& visit) {
    if (!root) return;
    const btDbvtVolume volume = query;  // as collideTV: the box as it was when the walk began
    if (!Overlaps(root->volume, volume)) return;
    constexpr size_t kFixed = 64;
    const btDbvtNode* stack[kFixed];
    size_t size = 0;
    stack[size++] = root;
    do {
        const btDbvtNode* n = stack[--size];
        if (n->isleaf()) {
            visit(n);
            continue;
        }
        if (size + 2 > kFixed) {
            // n is still in its slot: the deep walk takes it up again from there.
            WalkOverlapsDeep(std::vector<const btDbvtNode*>(stack, stack + size + 1), volume, visit);
            return;
        }
        const btDbvtNode* first = n->childs[0];
        const btDbvtNode* second = n->childs[1];
        if (Overlaps(first->volume, volume)) stack[size++] = first;
        if (Overlaps(second->volume, volume)) stack[size++] = second;
    } while (size > 0);
}

bool SameVolume(const btDbvtVolume& a, const btDbvtVolume& b) {
    return a.Mins() == b.Mins() && a.Maxs() == b.Maxs();
}

// A leaf that walked a little takes its new volume where it is in the tree: the nodes above it
// are made the union of their children again, up to the first one that stays the same. A crowd
// walks together, so its tree keeps its shape (optimizeIncremental tidies it up over time); taking
// the leaf out and putting it back in from the root, as Bullet does, would cost every walking
// figure a descent and a node every few steps, all in the same steps.
void Refit(btDbvtNode* leaf, const btDbvtVolume& volume) {
    leaf->volume = volume;
#if defined(__SSE2__)
    // Merge and NotEqual four lanes at once: minps and maxps pick as Merge's compares do (the
    // first when it is the lower, or the higher, else the second), and only the three axes decide.
    for (btDbvtNode* node = leaf->parent; node; node = node->parent) {
        const btDbvtVolume& a = node->childs[0]->volume;
        const btDbvtVolume& b = node->childs[1]->volume;
        const __m128 lo = _mm_min_ps(_mm_load_ps(a.Mins().m_floats), _mm_load_ps(b.Mins().m_floats));
        const __m128 hi = _mm_max_ps(_mm_load_ps(a.Maxs().m_floats), _mm_load_ps(b.Maxs().m_floats));
        float* mins = node->volume.tMins().m_floats;
        float* maxs = node->volume.tMaxs().m_floats;
        const __m128 changed = _mm_or_ps(_mm_cmpneq_ps(lo, _mm_load_ps(mins)), _mm_cmpneq_ps(hi, _mm_load_ps(maxs)));
        if ((_mm_movemask_ps(changed) & 7) == 0) break;
        _mm_store_ps(mins, lo);
        _mm_store_ps(maxs, hi);
    }
#else
    for (btDbvtNode* node = leaf->parent; node; node = node->parent) {
        btDbvtVolume merged;
        Merge(node->childs[0]->volume, node->childs[1]->volume, merged);
        if (!NotEqual(merged, node->volume)) break;
        node->volume = merged;
    }
#endif
}

}  // namespace

CrowdBroadphase::CrowdBroadphase(const uint32_t* layerMasks) : m_layerMasks(layerMasks) {}

CrowdBroadphase::~CrowdBroadphase() {
    // The world takes its bodies out before it goes; whatever is left is let go here.
    std::vector<btDbvtProxy*> left;
    Collector collect;
    collect.proxies = &left;
    for (btDbvt& tree : m_crowds)
        if (tree.m_root) btDbvt::enumLeaves(tree.m_root, collect);
    for (btDbvtProxy* p : left) delete p;
}

int CrowdBroadphase::CrowdLayer(const btBroadphaseProxy* proxy) {
    const int stage = static_cast<const btDbvtProxy*>(proxy)->stage;
    return stage >= kCrowdStage ? stage - kCrowdStage : -1;
}

btBroadphaseProxy* CrowdBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                                void* userPtr, int group, int mask, btDispatcher* dispatcher) {
    m_regionHeld = false;
    int layer = -1;
    for (int l = 0; l < 32; ++l)
        if (uint32_t(group) == (1u << l)) layer = l;
    if (layer < 0 || (m_layerMasks[layer] >> layer) & 1u) {
        // Not a crowd: Bullet's broadphase, and the crowds it overlaps.
        auto* p = static_cast<btDbvtProxy*>(
            m_main.createProxy(aabbMin, aabbMax, shapeType, userPtr, group, mask, dispatcher));
        FindPairs(p, p->leaf->volume, -1);
        return p;
    }
    auto* p = new btDbvtProxy(aabbMin, aabbMax, userPtr, group, mask);
    p->m_uniqueId = m_nextId--;
    p->stage = kCrowdStage + layer;
    p->leaf = m_crowds[layer].insert(btDbvtVolume::FromMM(aabbMin, aabbMax), p);
    m_crowdLayers |= 1u << layer;
    FindPairs(p, p->leaf->volume, layer);
    m_crowdMoved = true;
    return p;
}

void CrowdBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    m_regionHeld = false;
    const int layer = CrowdLayer(proxy);
    if (layer < 0) {
        m_main.destroyProxy(proxy, dispatcher);
        return;
    }
    auto* p = static_cast<btDbvtProxy*>(proxy);
    m_crowds[layer].remove(p->leaf);
    if (!m_crowds[layer].m_root) m_crowdLayers &= ~(1u << layer);
    m_cache.removeOverlappingPairsContainingProxy(p, dispatcher);
    delete p;
}

void CrowdBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                              btDispatcher* dispatcher) {
    m_regionHeld = false;
    auto* p = static_cast<btDbvtProxy*>(proxy);
    const int layer = CrowdLayer(proxy);
    if (layer < 0) {
        const btDbvtVolume before = p->leaf->volume;
        m_main.setAabb(proxy, aabbMin, aabbMax, dispatcher);
        if (!SameVolume(before, p->leaf->volume)) FindPairs(p, p->leaf->volume, -1);
        return;
    }
    p->m_aabbMin = aabbMin;
    p->m_aabbMax = aabbMax;
    btDbvtVolume volume = btDbvtVolume::FromMM(aabbMin, aabbMax);
    btDbvt& tree = m_crowds[layer];
    bool moved;
    if (!Overlaps(p->leaf->volume, volume)) {
        tree.update(p->leaf, volume);  // a jump: the leaf goes where the body now is
        moved = true;
    } else if (Holds(p->leaf->volume, volume)) {
        moved = false;
    } else {
        // Fattened like Bullet's own leaves, so a walking figure finds its neighbours anew only
        // every few steps.
        volume.Expand(btVector3(gDbvtMargin, gDbvtMargin, gDbvtMargin));
        Refit(p->leaf, volume);
        moved = true;
    }
    if (!moved) return;
    FindPairs(p, p->leaf->volume, layer);
    m_crowdMoved = true;
}

void CrowdBroadphase::getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const {
    aabbMin = proxy->m_aabbMin;
    aabbMax = proxy->m_aabbMax;
}

void CrowdBroadphase::FindPairs(btDbvtProxy* proxy, const btDbvtVolume& volume, int ownLayer) {
    btHashedOverlappingPairCache* cache = &m_cache;
    // A walking figure meets the same ground again and again: a pair already there is not
    // filtered again.
    auto add = [cache, proxy](const btDbvtNode* leaf) {
        auto* other = static_cast<btBroadphaseProxy*>(leaf->data);
        if (other != proxy && !cache->findPair(proxy, other)) cache->addOverlappingPair(proxy, other);
    };
    if (ownLayer >= 0)  // Bullet's broadphase finds the pairs of its own proxies itself
        for (btDbvt& set : m_main.m_sets) WalkOverlaps(set.m_root, volume, add);
    uint32_t walk = m_crowdLayers;
    if (ownLayer >= 0) walk &= ~(1u << ownLayer);
    // Lowest layer first, as QueryCrowds goes.
    for (; walk; walk &= walk - 1) WalkOverlaps(m_crowds[__builtin_ctz(walk)].m_root, volume, add);
}

void CrowdBroadphase::QueryCrowds(const btDbvtVolume& volume, int skipLayer, uint32_t layers,
                                  btDbvt::ICollide& collide) const {
    uint32_t walk = m_crowdLayers & layers;
    if (skipLayer >= 0) walk &= ~(1u << skipLayer);
    // Lowest layer first, as a walk over all 32 would go.
    for (; walk; walk &= walk - 1)
        WalkOverlaps(m_crowds[__builtin_ctz(walk)].m_root, volume, [&](const btDbvtNode* leaf) { collide.Process(leaf); });
}

void CrowdBroadphase::HoldQueryRegion(const btVector3& aabbMin, const btVector3& aabbMax) {
    m_region = btDbvtVolume::FromMM(aabbMin, aabbMax);
    m_regionLayers = m_queryLayers;
    m_regionMain.clear();
    m_regionCrowds.clear();
    auto main = [this](const btDbvtNode* leaf) { m_regionMain.push_back(leaf); };
    for (btDbvt& set : m_main.m_sets) WalkOverlaps(set.m_root, m_region, main);
    auto crowd = [this](const btDbvtNode* leaf) { m_regionCrowds.push_back(leaf); };
    for (uint32_t walk = m_crowdLayers & m_queryLayers; walk; walk &= walk - 1)
        WalkOverlaps(m_crowds[__builtin_ctz(walk)].m_root, m_region, crowd);
    m_regionHeld = true;
}

bool CrowdBroadphase::RayInRegion(const btVector3& lo, const btVector3& hi, const btDbvtVolume& bounds) const {
    if (!m_regionHeld) return false;
    // A leaf the ray's slab test lets through overlaps the ray's bounds but for rounding, which
    // stays far below this margin on any road: one inside the region grown by it was listed.
    btVector3 extent = lo.absolute();
    extent.setMax(hi.absolute());
    const btScalar slop = btScalar(0.05) + btScalar(1e-5) * std::max({extent.x(), extent.y(), extent.z()});
    btDbvtVolume reach = bounds;
    reach.Expand(btVector3(slop, slop, slop));
    return InRegion(reach);
}

void CrowdBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
                              const btVector3& aabbMin, const btVector3& aabbMax) {
    // The crowds by the ray's bounds; the callback makes the exact test.
    btVector3 lo = rayFrom, hi = rayFrom;
    lo.setMin(rayTo);
    hi.setMax(rayTo);
    const btDbvtVolume bounds = btDbvtVolume::FromMM(lo + aabbMin, hi + aabbMax);
    if (!RayInRegion(lo, hi, bounds)) {
        m_main.rayTest(rayFrom, rayTo, callback, aabbMin, aabbMax);
        Visitor visit;
        visit.callback = &callback;
        QueryCrowds(bounds, -1, m_queryLayers, visit);
        return;
    }
    // The listed leaves with the test Bullet's ray walk makes at each node (its ancestors, which
    // hold it, pass whenever it does), in the walk's order.
    btVector3 box[2];
    for (const btDbvtNode* leaf : m_regionMain) {
        box[0] = leaf->volume.Mins() - aabbMax;
        box[1] = leaf->volume.Maxs() - aabbMin;
        btScalar tmin = 1;
        if (btRayAabb2(rayFrom, callback.m_rayDirectionInverse, callback.m_signs, box, tmin, 0, callback.m_lambda_max))
            callback.process(static_cast<btBroadphaseProxy*>(leaf->data));
    }
    for (const btDbvtNode* leaf : m_regionCrowds)
        if (Overlaps(leaf->volume, bounds)) callback.process(static_cast<btBroadphaseProxy*>(leaf->data));
}

void CrowdBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                               btBroadphaseAabbCallback& callback) {
    const btDbvtVolume bounds = btDbvtVolume::FromMM(aabbMin, aabbMax);
    if (!InRegion(bounds)) {
        // Bullet's two sets as its own box query walks them (the moving set first), then the
        // crowds, without its query's stack bought and freed on each call.
        auto hand = [&callback](const btDbvtNode* leaf) { callback.process(static_cast<btBroadphaseProxy*>(leaf->data)); };
        for (btDbvt& set : m_main.m_sets) WalkOverlaps(set.m_root, bounds, hand);
        Visitor visit;
        visit.callback = &callback;
        QueryCrowds(bounds, -1, m_queryLayers, visit);
        return;
    }
    // A leaf overlapping a box inside the region overlaps the region: it was listed.
    for (const btDbvtNode* leaf : m_regionMain)
        if (Overlaps(leaf->volume, bounds)) callback.process(static_cast<btBroadphaseProxy*>(leaf->data));
    for (const btDbvtNode* leaf : m_regionCrowds)
        if (Overlaps(leaf->volume, bounds)) callback.process(static_cast<btBroadphaseProxy*>(leaf->data));
}

void CrowdBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    m_regionHeld = false;
    // Bullet's broadphase drops pairs whose leaves parted, crowd leaves too, when told that
    // something moved.
    if (m_crowdMoved) m_main.m_needcleanup = true;
    m_crowdMoved = false;
    m_main.calculateOverlappingPairs(dispatcher);
    // Keeps the crowd trees in shape as their leaves move, at Bullet's own rate for its moving
    // set (one pass per hundred leaves a step).
    for (btDbvt& tree : m_crowds)
        if (tree.m_root) tree.optimizeIncremental(1 + tree.m_leaves / 100);
}

void CrowdBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
    m_main.getBroadphaseAabb(aabbMin, aabbMax);
    for (const btDbvt& tree : m_crowds)
        if (tree.m_root) {
            aabbMin.setMin(tree.m_root->volume.Mins());
            aabbMax.setMax(tree.m_root->volume.Maxs());
        }
}

}  // namespace td
