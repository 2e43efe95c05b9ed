// The crowd broadphase on its own: leaves of a crowd that walks in steps smaller than their
// margins are refitted where they stand in the tree, and the tree must still lead every query to
// where they went (right after the moves, before any tidying of the tree).
#include "engine/physics/crowd_broadphase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

struct Found : btBroadphaseAabbCallback {
    std::vector<btBroadphaseProxy*> proxies;
    bool process(const btBroadphaseProxy* proxy) override {
        proxies.push_back(const_cast<btBroadphaseProxy*>(proxy));
        return true;
    }
};

// Two crowds, layers 8 and 9, each ignoring itself; every other layer meets everything.
struct TwoCrowds {
    static std::array<uint32_t, 32> Masks() {
        std::array<uint32_t, 32> m;
        m.fill(~0u);
        m[8] &= ~(1u << 8);
        m[9] &= ~(1u << 9);
        return m;
    }
    std::array<uint32_t, 32> masks = Masks();
    td::CrowdBroadphase broadphase{masks.data()};
    btBroadphaseProxy* Make(int layer, const btVector3& lo, const btVector3& hi) {
        return broadphase.createProxy(lo, hi, BOX_SHAPE_PROXYTYPE, nullptr, 1 << layer, int(masks[size_t(layer)]),
                                      nullptr);
    }
};

}  // namespace

TEST(CrowdBroadphase, LeavesWalkedInSmallStepsAreFoundWhereTheyWent) {
    uint32_t masks[32];
    std::fill(std::begin(masks), std::end(masks), ~0u);
    masks[9] &= ~(1u << 9);  // layer 9 ignores itself: a crowd
    td::CrowdBroadphase broadphase(masks);
    const btVector3 half(0.05f, 0.1f, 0.05f);
    std::vector<btBroadphaseProxy*> line;
    std::vector<btVector3> at;
    for (int i = 0; i < 64; ++i) {
        at.emplace_back(float(i) * 0.3f, 0.1f, 0);
        line.push_back(broadphase.createProxy(at.back() - half, at.back() + half, BOX_SHAPE_PROXYTYPE, nullptr,
                                              1 << 9, int(masks[9]), nullptr));
    }
    // The whole line walks 0.8 m, 0.02 m a step; the far end also walks sideways.
    for (int step = 0; step < 40; ++step)
        for (size_t i = 0; i < line.size(); ++i) {
            at[i] += btVector3(i >= 48 ? 0.02f : 0, 0, 0.02f);
            broadphase.setAabb(line[i], at[i] - half, at[i] + half, nullptr);
        }
    // Each node above a refitted leaf holds exactly the union of its children, as Bullet's Merge
    // works it out (this tree only ever grew by inserts and refits).
    for (btBroadphaseProxy* p : line)
        for (const btDbvtNode* node = static_cast<btDbvtProxy*>(p)->leaf->parent; node; node = node->parent) {
            btDbvtVolume merged;
            Merge(node->childs[0]->volume, node->childs[1]->volume, merged);
            ASSERT_FALSE(NotEqual(merged, node->volume));
        }
    for (size_t i : {size_t(0), size_t(30), size_t(63)}) {
        SCOPED_TRACE(i);
        Found found;
        broadphase.aabbTest(at[i] - btVector3(0.01f, 0.01f, 0.01f), at[i] + btVector3(0.01f, 0.01f, 0.01f), found);
        EXPECT_NE(std::find(found.proxies.begin(), found.proxies.end(), line[i]), found.proxies.end());
        Found old;
        btVector3 start(float(i) * 0.3f, 0.1f, 0);
        broadphase.aabbTest(start - btVector3(0.01f, 0.01f, 0.01f), start + btVector3(0.01f, 0.01f, 0.01f), old);
        EXPECT_TRUE(old.proxies.empty()) << "nothing is left where the line stood";
    }
    for (btBroadphaseProxy* p : line) broadphase.destroyProxy(p, nullptr);
}

// A proxy leaving takes exactly its own pairs with it, from both kinds of tree.
TEST(CrowdBroadphase, AProxyLeavingTakesOnlyItsOwnPairs) {
    TwoCrowds crowds;
    td::CrowdBroadphase& broadphase = crowds.broadphase;
    const btVector3 lo(-1, -1, -1), hi(1, 1, 1);
    auto make = [&](int layer) { return crowds.Make(layer, lo, hi); };
    btBroadphaseProxy* reds[3] = {make(9), make(9), make(9)};
    btBroadphaseProxy* blue = make(8);
    btBroadphaseProxy* ground = make(0);  // Bullet's own tree
    broadphase.calculateOverlappingPairs(nullptr);
    btOverlappingPairCache* cache = broadphase.getOverlappingPairCache();
    auto pairsWith = [&](const btBroadphaseProxy* p) {
        int n = 0;
        for (int i = 0; i < cache->getNumOverlappingPairs(); ++i) {
            const btBroadphasePair& pair = cache->getOverlappingPairArray()[i];
            n += pair.m_pProxy0 == p || pair.m_pProxy1 == p;
        }
        return n;
    };
    // Every red with the blue and the ground, the blue with the ground; none within a crowd.
    EXPECT_EQ(cache->getNumOverlappingPairs(), 7);
    // A red walking off and back again and again: its pairs go and come back each time.
    for (int i = 0; i < 30; ++i) {
        // Parted pairs are dropped a few a step while crowds move, so it keeps walking out there.
        for (int k = 0; k < 10; ++k) {
            const btVector3 away(10 + 0.1f * float(k), 0, 0);
            broadphase.setAabb(reds[0], lo + away, hi + away, nullptr);
            broadphase.calculateOverlappingPairs(nullptr);
        }
        ASSERT_EQ(pairsWith(reds[0]), 0);
        broadphase.setAabb(reds[0], lo, hi, nullptr);
        broadphase.calculateOverlappingPairs(nullptr);
        ASSERT_EQ(pairsWith(reds[0]), 2);
    }
    EXPECT_EQ(cache->getNumOverlappingPairs(), 7);
    EXPECT_EQ(pairsWith(reds[1]), 2);
    broadphase.destroyProxy(reds[1], nullptr);
    EXPECT_EQ(cache->getNumOverlappingPairs(), 5);
    EXPECT_EQ(pairsWith(reds[1]), 0);
    broadphase.destroyProxy(ground, nullptr);
    EXPECT_EQ(cache->getNumOverlappingPairs(), 2);
    EXPECT_EQ(pairsWith(blue), 2);
    broadphase.calculateOverlappingPairs(nullptr);
    EXPECT_EQ(cache->getNumOverlappingPairs(), 2) << "nothing comes back";
    for (btBroadphaseProxy* p : {reds[0], reds[2], blue}) broadphase.destroyProxy(p, nullptr);
    EXPECT_EQ(cache->getNumOverlappingPairs(), 0);
}

// Queries narrowed to some crowd layers walk only those crowds (and everything that is not a
// crowd); the pairs a moving proxy finds are not narrowed.
TEST(CrowdBroadphase, QueriesNarrowedToLayersSkipTheOtherCrowds) {
    TwoCrowds crowds;
    td::CrowdBroadphase& broadphase = crowds.broadphase;
    const btVector3 half(0.1f, 0.1f, 0.1f), at(0, 0.1f, 0);
    auto make = [&](int layer) { return crowds.Make(layer, at - half, at + half); };
    btBroadphaseProxy* blue = make(8);
    btBroadphaseProxy* red = make(9);
    btBroadphaseProxy* wall = make(0);
    struct Case {
        uint32_t layers;
        std::vector<btBroadphaseProxy*> found;
    };
    const Case cases[] = {
        {~0u, {blue, red, wall}},
        {~(1u << 8), {red, wall}},
        {~((1u << 8) | (1u << 9)), {wall}},
    };
    auto sorted = [](std::vector<btBroadphaseProxy*> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layers);
        broadphase.SetQueryLayers(c.layers);
        Found box;
        broadphase.aabbTest(at - half, at + half, box);
        EXPECT_EQ(sorted(box.proxies), sorted(c.found));
        struct RayFound : btBroadphaseRayCallback {
            std::vector<btBroadphaseProxy*> proxies;
            bool process(const btBroadphaseProxy* proxy) override {
                proxies.push_back(const_cast<btBroadphaseProxy*>(proxy));
                return true;
            }
        } ray;
        const btVector3 from(-1, 0.1f, 0), to(1, 0.1f, 0);
        btVector3 dir = (to - from).normalized();
        ray.m_rayDirectionInverse = btVector3(1 / dir.x(), 1e30f, 1e30f);
        ray.m_signs[0] = 0;
        ray.m_signs[1] = ray.m_signs[2] = 0;
        ray.m_lambda_max = (to - from).dot(dir);
        broadphase.rayTest(from, to, ray);
        EXPECT_EQ(sorted(ray.proxies), sorted(c.found));
    }
    // A crowd proxy walking into the others still pairs with all of them.
    broadphase.SetQueryLayers(0);
    btBroadphaseProxy* late = make(8);
    EXPECT_NE(broadphase.getOverlappingPairCache()->findPair(late, red), nullptr);
    EXPECT_NE(broadphase.getOverlappingPairCache()->findPair(late, wall), nullptr);
    broadphase.SetQueryLayers(~0u);
    for (btBroadphaseProxy* p : {blue, red, wall, late}) broadphase.destroyProxy(p, nullptr);
}

// A crowd that loses some of its figures, then all of them, and fills again (a war's side dying
// out, the next road's formation joining) is still walked by queries and by the other crowds.
TEST(CrowdBroadphase, ACrowdEmptiedAndFilledAgainIsStillFound) {
    TwoCrowds crowds;
    td::CrowdBroadphase& broadphase = crowds.broadphase;
    const btVector3 lo(-1, -1, -1), hi(1, 1, 1);
    auto make = [&](int layer) { return crowds.Make(layer, lo, hi); };
    auto found = [&](const btBroadphaseProxy* p) {
        Found f;
        broadphase.aabbTest(lo, hi, f);
        return std::count(f.proxies.begin(), f.proxies.end(), p);
    };
    btOverlappingPairCache* cache = broadphase.getOverlappingPairCache();
    btBroadphaseProxy* red = make(9);
    btBroadphaseProxy* blues[2] = {make(8), make(8)};
    EXPECT_EQ(cache->getNumOverlappingPairs(), 2);
    broadphase.destroyProxy(blues[0], nullptr);
    EXPECT_EQ(found(blues[1]), 1) << "the crowd's other figure stays";
    EXPECT_EQ(cache->getNumOverlappingPairs(), 1);
    broadphase.destroyProxy(blues[1], nullptr);
    EXPECT_EQ(cache->getNumOverlappingPairs(), 0);
    btBroadphaseProxy* blue = make(8);
    EXPECT_EQ(found(blue), 1);
    EXPECT_EQ(cache->getNumOverlappingPairs(), 1) << "the new figure meets the other crowd";
    // The other crowd's moves find it too.
    broadphase.setAabb(red, lo + btVector3(5, 0, 0), hi + btVector3(5, 0, 0), nullptr);
    for (int k = 0; k < 10; ++k) broadphase.calculateOverlappingPairs(nullptr);
    ASSERT_EQ(cache->getNumOverlappingPairs(), 0);
    broadphase.setAabb(red, lo, hi, nullptr);
    EXPECT_EQ(cache->getNumOverlappingPairs(), 1);
    for (btBroadphaseProxy* p : {red, blue}) broadphase.destroyProxy(p, nullptr);
}

// A crowd's leaves are handed to a query in the order Bullet's own walk of the same tree reaches
// them (the pairs' order, and so the solver's, follows from it), also in a tree deeper than the
// walk's stack on the stack: a line of figures joining one after another builds a long chain.
TEST(CrowdBroadphase, QueriesMeetACrowdsLeavesInBulletsOrder) {
    for (int count : {40, 400}) {
        SCOPED_TRACE(count);
        TwoCrowds crowds;
        td::CrowdBroadphase& broadphase = crowds.broadphase;
        btDbvt reference;  // the same boxes inserted in the same order: the same tree
        std::vector<btBroadphaseProxy*> proxies;
        const btVector3 half(0.1f, 0.1f, 0.1f);
        for (int i = 0; i < count; ++i) {
            // Along a line, and every seventh a little aside, so the tree is not a plain chain.
            const btVector3 at(float(i) * 0.15f, 0.1f, i % 7 == 0 ? 0.3f : 0.f);
            proxies.push_back(crowds.Make(8, at - half, at + half));
            reference.insert(btDbvtVolume::FromMM(at - half, at + half), reinterpret_cast<void*>(intptr_t(i)));
        }
        if (count > 100) {
            ASSERT_GT(btDbvt::maxdepth(reference.m_root), 130) << "deep enough to spill the stack";
        }
        struct Order : btDbvt::ICollide {
            std::vector<intptr_t> seen;
            void Process(const btDbvtNode* leaf) override { seen.push_back(reinterpret_cast<intptr_t>(leaf->data)); }
        } expected;
        const btVector3 lo(1.f, -1, -1), hi(float(count) * 0.1f, 1, 1);
        reference.collideTV(reference.m_root, btDbvtVolume::FromMM(lo, hi), expected);
        ASSERT_GT(expected.seen.size(), 10u);
        Found found;
        broadphase.aabbTest(lo, hi, found);
        std::vector<intptr_t> seen;
        for (btBroadphaseProxy* p : found.proxies)
            seen.push_back(std::find(proxies.begin(), proxies.end(), p) - proxies.begin());
        EXPECT_EQ(seen, expected.seen);
        for (btBroadphaseProxy* p : proxies) broadphase.destroyProxy(p, nullptr);
    }
}

namespace {

// A ray query's callback as a convex sweep sets it up: the ray's inverse direction, its signs and
// length; it notes the proxies it is handed.
struct RayFound : btBroadphaseRayCallback {
    std::vector<const btBroadphaseProxy*> proxies;
    RayFound(const btVector3& from, const btVector3& to) {
        const btVector3 d = to - from;
        const btVector3 dir = d.fuzzyZero() ? btVector3(0, 0, 0) : d.normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = dir.dot(d);
    }
    bool process(const btBroadphaseProxy* proxy) override {
        proxies.push_back(proxy);
        return true;
    }
};

}  // namespace

// Ray and box queries inside a held region hand on exactly what the trees' walks hand on, in the
// same order (the closest hit wins and ties go to the first found): for a scatter of boxes in
// Bullet's moving and fixed sets and in two crowds, and for rays along the axes, slanted, of no
// length, and reaching out of the region, which walk the trees themselves.
TEST(CrowdBroadphase, QueriesInAHeldRegionMeetWhatTheWalksMeetInTheirOrder) {
    TwoCrowds crowds;
    td::CrowdBroadphase& broadphase = crowds.broadphase;
    uint32_t seed = 12345;
    auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(seed >> 8) / float(1u << 24);
    };
    auto randomBox = [&](int layer) {
        const btVector3 at(next(-6, 6), next(-1, 1), next(-6, 6));
        const btVector3 half(next(0.05f, 0.8f), next(0.05f, 0.8f), next(0.05f, 0.8f));
        return crowds.Make(layer, at - half, at + half);
    };
    std::vector<btBroadphaseProxy*> proxies;
    for (int i = 0; i < 300; ++i) proxies.push_back(randomBox(0));
    // The first ones settle into Bullet's fixed set; the later ones stay in its moving set.
    for (int k = 0; k < 4; ++k) broadphase.calculateOverlappingPairs(nullptr);
    for (int i = 0; i < 150; ++i) proxies.push_back(randomBox(0));
    for (int i = 0; i < 150; ++i) proxies.push_back(randomBox(i % 2 ? 8 : 9));

    const btVector3 regionLo(-2, -1.5f, -2), regionHi(2, 1.5f, 2);
    const btVector3 capsuleLo(-0.3f, -0.6f, -0.3f), capsuleHi(0.3f, 0.6f, 0.3f);
    struct Ray {
        btVector3 from, to;
    };
    const Ray rays[] = {
        {{0, 0, 0}, {0, -0.5f, 0}},        // straight down
        {{0, 0, 0}, {0, 0.4f, 0}},         // up
        {{-1, 0, 0}, {1, 0, 0}},           // along x
        {{0, 0.2f, -1}, {0, 0.2f, 1.2f}},  // along z
        {{-1, -0.5f, -1}, {1, 0.3f, 0.9f}},
        {{0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}},  // no length
        {{0, 0, 0}, {3, 0, 0}},              // out of the region
    };
    for (uint32_t layers : {~0u, ~(1u << 8)}) {
        broadphase.SetQueryLayers(layers);
        for (const Ray& r : rays) {
            SCOPED_TRACE(testing::Message() << layers << ": " << r.from.x() << "," << r.from.y() << ","
                                            << r.from.z() << " to " << r.to.x() << "," << r.to.y() << ","
                                            << r.to.z());
            RayFound walked(r.from, r.to);
            broadphase.rayTest(r.from, r.to, walked, capsuleLo, capsuleHi);
            ASSERT_GT(walked.proxies.size(), 3u);
            btVector3 lo = r.from, hi = r.from;
            lo.setMin(r.to);
            hi.setMax(r.to);
            Found boxWalked;
            broadphase.aabbTest(lo + capsuleLo, hi + capsuleHi, boxWalked);

            broadphase.HoldQueryRegion(regionLo, regionHi);
            RayFound listed(r.from, r.to);
            broadphase.rayTest(r.from, r.to, listed, capsuleLo, capsuleHi);
            Found boxListed;
            broadphase.aabbTest(lo + capsuleLo, hi + capsuleHi, boxListed);
            broadphase.ReleaseQueryRegion();

            EXPECT_EQ(listed.proxies, walked.proxies);
            std::vector<const btBroadphaseProxy*> boxes(boxListed.proxies.begin(), boxListed.proxies.end());
            EXPECT_EQ(std::vector<const btBroadphaseProxy*>(boxWalked.proxies.begin(), boxWalked.proxies.end()),
                      boxes);
        }
    }
    broadphase.SetQueryLayers(~0u);

    // A proxy that moves lets the region go: queries find it where it went.
    broadphase.HoldQueryRegion(regionLo, regionHi);
    const btVector3 inside(0.1f, 0.1f, 0.1f);
    broadphase.setAabb(proxies.back(), -inside, inside, nullptr);
    Found found;
    broadphase.aabbTest(-inside, inside, found);
    EXPECT_NE(std::find(found.proxies.begin(), found.proxies.end(), proxies.back()), found.proxies.end());
    for (btBroadphaseProxy* p : proxies) broadphase.destroyProxy(p, nullptr);
}

// Box queries meet the leaves of Bullet's own tree in the order its own box query does, in both
// of its sets (the bodies that settled and those that moved since).
TEST(CrowdBroadphase, BoxQueriesMeetBulletsLeavesInItsOrder) {
    TwoCrowds crowds;
    td::CrowdBroadphase& broadphase = crowds.broadphase;
    btDbvtBroadphase reference;  // the same boxes joining and moving in the same order: the same trees
    std::vector<btBroadphaseProxy*> ours, theirs;
    auto make = [&](int i, const btVector3& at, const btVector3& half) {
        void* tag = reinterpret_cast<void*>(intptr_t(i));
        ours.push_back(broadphase.createProxy(at - half, at + half, BOX_SHAPE_PROXYTYPE, tag, 1, -1, nullptr));
        theirs.push_back(reference.createProxy(at - half, at + half, BOX_SHAPE_PROXYTYPE, tag, 1, -1, nullptr));
    };
    for (int i = 0; i < 120; ++i)
        make(i, btVector3(float(i % 12) * 0.7f, float(i % 5) * 0.2f, float(i / 12) * 0.9f), btVector3(0.4f, 0.3f, 0.5f));
    for (int k = 0; k < 4; ++k) {  // the boxes settle into the fixed set
        broadphase.calculateOverlappingPairs(nullptr);
        reference.calculateOverlappingPairs(nullptr);
    }
    for (size_t i = 0; i < ours.size(); i += 7) {  // some move again
        const btVector3 lo = ours[i]->m_aabbMin + btVector3(0.3f, 0, 0.2f), hi = ours[i]->m_aabbMax + btVector3(0.3f, 0, 0.2f);
        broadphase.setAabb(ours[i], lo, hi, nullptr);
        reference.setAabb(theirs[i], lo, hi, nullptr);
    }
    auto tags = [](const Found& f) {
        std::vector<intptr_t> v;
        for (const btBroadphaseProxy* p : f.proxies) v.push_back(reinterpret_cast<intptr_t>(p->m_clientObject));
        return v;
    };
    const std::pair<btVector3, btVector3> boxes[] = {
        {{0, -1, 0}, {3, 1, 3}}, {{2, 0, 2}, {6, 0.5f, 7}}, {{-5, -5, -5}, {20, 5, 20}}, {{4.1f, 0.1f, 4}, {4.2f, 0.2f, 4.1f}}};
    for (const auto& [lo, hi] : boxes) {
        Found expected, found;
        reference.aabbTest(lo, hi, expected);
        broadphase.aabbTest(lo, hi, found);
        ASSERT_FALSE(expected.proxies.empty());
        EXPECT_EQ(tags(found), tags(expected));
    }
    for (btBroadphaseProxy* p : ours) broadphase.destroyProxy(p, nullptr);
    for (btBroadphaseProxy* p : theirs) reference.destroyProxy(p, nullptr);
}
