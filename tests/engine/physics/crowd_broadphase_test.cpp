// The crowd broadphase on its own: leaves of a crowd that walks in steps smaller than their
// margins are refitted where they stand in the tree, and the tree must still lead every query to
// where they went (right after the moves, before any tidying of the tree).
#include "engine/physics/crowd_broadphase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

struct Found : btBroadphaseAabbCallback {
    std::vector<btBroadphaseProxy*> proxies;
    bool process(const btBroadphaseProxy* proxy) override {
        proxies.push_back(const_cast<btBroadphaseProxy*>(proxy));
        return true;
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
