/*
 * Spreads the fetching of pieces over the frames before the number reaches a spot. Attach sorts
 * the spots by z, and Tick relies on that order to drop passed spots and stop at the first one out
 * of reach.
 */
#include "game/gameplay/player/piece_warmer.h"

#include <algorithm>

#include "game/gameplay/balls/child_monster_pools.h"

namespace td {

void PieceWarmer::Attach(std::vector<Spot> spots) {
    Clear();
    for (const Spot& s : spots)
        if (s.pieces > 0) m_spots.push_back({s.z, std::min(s.pieces, kMostPieces), 0});
    std::stable_sort(m_spots.begin(), m_spots.end(), [](const Warming& a, const Warming& b) { return a.z < b.z; });
}

void PieceWarmer::Clear() {
    m_spots.clear();
    m_first = 0;
    m_haveZ = false;
}

void PieceWarmer::Tick(float playerZ) {
    const float step = m_haveZ ? playerZ - m_lastZ : 0.f;
    m_lastZ = playerZ;
    m_haveZ = true;
    // Only a number running forward reaches a spot; one standing or set back warms nothing.
    if (step <= 0) return;
    // Reach scales with speed: a step of 0.25 gives 8 units, both ahead and behind before a spot
    // is dropped.
    const float reach = step * kLeadFrames;
    while (m_first < m_spots.size() && m_spots[m_first].z < playerZ - reach) ++m_first;
    for (size_t i = m_first; i < m_spots.size() && m_spots[i].z - playerZ <= reach; ++i) {
        Warming& s = m_spots[i];
        if (s.next >= s.pieces) continue;
        const size_t count = std::min(kPiecesPerFrame, s.pieces - s.next);
        ChildMonsterPools::Instance().Prefetch(ChildMonsterPools::RedKey, s.next, count);
        s.next += count;
        // One spot per frame, so 16 pieces take 8 frames.
        return;
    }
}

}  // namespace td
