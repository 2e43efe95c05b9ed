/*
 * Turns a side's head count into ring positions. ZhenXingPasses walks the rings and hands out
 * slots, and ZhenXingLocalPosition turns each slot into a local position. Radii stay in whole ring
 * units until that last step, where the side's divisor shrinks them; divisors grow with the count,
 * so larger sides stand tighter.
 */
#include "game/gameplay/war/zhen_xing.h"

#include <algorithm>
#include <cmath>

namespace td {

float PlayerZhenXingDivisor(int n) {
    if (n <= 90) return 2.4f;
    if (n <= 149) return 3.2f;
    if (n <= 202) return 4.9f;
    return 6.6f;
}

float BossZhenXingDivisor(int n) {
    if (n <= 130) return 2.4f;
    if (n <= 200) return 4.2f;
    return 6.2f;
}

int ZhenXingRingCount(int n) {
    if (n <= 9) return n / 2;
    return int(float(n) / 10.f);
}

std::vector<std::vector<ZhenXingSlot>> PlanZhenXing(int n, float ringStep) {
    std::vector<std::vector<ZhenXingSlot>> plan;
    for (ZhenXingPasses passes(n, ringStep); passes.Next();) {
        std::vector<ZhenXingSlot>& pass = plan.emplace_back();
        for (int s = 0; s < passes.size(); ++s) pass.push_back(passes.Slot(s));
    }
    return plan;
}

ZhenXingSlot ZhenXingSlotOf(int q, int s, float ringStep) {
    ZhenXingSlot slot;
    slot.ring = q;
    slot.angle = float(s) * ZhenXingSlotDegrees + float(q) * ringStep;
    float rad = slot.angle * float(M_PI) / 180.f;
    slot.x = std::cos(rad) * float(q);
    slot.z = std::sin(rad) * float(q);
    return slot;
}

ZhenXingPasses::ZhenXingPasses(int n, float ringStep)
    : m_n(n), m_rings(ZhenXingRingCount(n)), m_ringStep(ringStep) {}

bool ZhenXingPasses::Next() {
    if (m_last || m_ring + 1 >= m_rings) {
        m_last = true;
        m_size = 0;
        return false;
    }
    // m_size still holds the previous pass here, so it must be added before it is overwritten. For
    // n = 55, left runs 55, 35, 15, and the 15 ends the walk.
    m_placed += m_size;
    ++m_ring;
    const int left = m_n - m_placed;
    // A pass that finds the count reached before its twentieth slot ends the formation; one
    // that fills all twenty leaves the next pass to find it (empty, when nothing is left).
    m_last = left < ZhenXingSlotsPerRing;
    m_size = m_last ? std::max(left, 0) : ZhenXingSlotsPerRing;
    return true;
}

glm::vec3 ZhenXingLocalPosition(const ZhenXingSlot& slot, glm::vec2 jitter, float k, float zOffset) {
    // Jitter is added before the division, so it shrinks too: 1.2 with k = 2.4 moves a figure 0.5.
    float x = slot.x + jitter.x;
    float z = slot.z + jitter.y;
    return {x / k, ZhenXingHeight, z / k + zOffset};
}

}  // namespace td
