// ZhenXing: the ring formation each side of the boss war lays out before the fight, as plain
// numbers. A side of N figures is placed in passes, one ring per pass: ring q holds up to 20
// figures 18 degrees apart at radius q (before the side's divisor shrinks the rings), ring 0 is a
// jittered cluster. The staged task that takes the figures from the pools and walks through
// these passes is zhen_xing_task.h; everything here is pure and deterministic.
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace td {

// What differs between the player's side and the boss's side.
struct ZhenXingSide {
    const char* key;    // pool key: "buleBall" or "redBall"
    float ringStep;     // degrees each ring is turned against the ring inside it
    float zOffset;      // added to every figure's local z
    bool zeroVelocity;  // the turning step also stops the figures' bodies
    float (*divisor)(int n);
};

// Divisor k that spreads the rings of a side of n figures (ring q ends at radius q / k).
float PlayerZhenXingDivisor(int n);
float BossZhenXingDivisor(int n);

inline constexpr ZhenXingSide PlayerZhenXing{"buleBall", 2.f, -0.5f, true, &PlayerZhenXingDivisor};
inline constexpr ZhenXingSide BossZhenXing{"redBall", 4.f, 0.5f, false, &BossZhenXingDivisor};

// Ring passes for n figures: n / 10 (truncated toward zero), or n / 2 in integer division for n up
// to 9. Zero for n of 1 or less: such a side forms nothing.
int ZhenXingRingCount(int n);

// One figure's place on its ring, before the ring-0 jitter and the divisor.
struct ZhenXingSlot {
    int ring = 0;
    float angle = 0;  // degrees: the slot's angle plus ring x ring step
    float x = 0;      // cos(angle) x ring
    float z = 0;      // sin(angle) x ring
};

// The ring passes in order. At most ZhenXingRingCount(n) of them: the pass that finds the count
// reached ends the formation (it still takes its pause; when that happens before its first slot
// its list is empty). So 20 figures make a full ring and an empty pass, 55 make 20, 20 and 15.
std::vector<std::vector<ZhenXingSlot>> PlanZhenXing(int n, float ringStep);

// Slot s of ring q (its angle, x and z as PlanZhenXing has them).
ZhenXingSlot ZhenXingSlotOf(int q, int s, float ringStep);

// The same passes one at a time, each worked out when it is reached (PlanZhenXing collects them):
// the formation task forms one ring every pass pause, so the war's first frame works out one
// ring of each side, not all of them.
//   for (ZhenXingPasses passes(n, step); passes.Next();)
//       for (int s = 0; s < passes.size(); ++s) use(passes.Slot(s));
class ZhenXingPasses {
  public:
    ZhenXingPasses(int n, float ringStep);
    // Moves to the next pass (the first on the first call); false when there is none left.
    bool Next();
    int ring() const { return m_ring; }
    // Slots of the current pass (0 for an empty pass).
    int size() const { return m_size; }
    ZhenXingSlot Slot(int s) const { return ZhenXingSlotOf(m_ring, s, m_ringStep); }

  private:
    int m_n;
    int m_rings;
    float m_ringStep;
    int m_ring = -1;
    int m_size = 0;
    int m_placed = 0;    // slots in the passes before the current one
    bool m_last = false;  // the current pass reached the count
};

// The local position of a slot under its side's parent: (x / k, 0.4, z / k + zOffset), where x
// and z get the jitter first (ring 0 only; pass zero for the others).
glm::vec3 ZhenXingLocalPosition(const ZhenXingSlot& slot, glm::vec2 jitter, float k, float zOffset);

inline constexpr int ZhenXingSlotsPerRing = 20;
inline constexpr float ZhenXingSlotDegrees = 18.f;
inline constexpr float ZhenXingJitter = 1.2f;  // ring 0: x and z each get a draw in [-1.2, 1.2]
inline constexpr float ZhenXingHeight = 0.4f;  // local height the figures are dropped from
inline constexpr float ZhenXingPassPause = 0.05f;
inline constexpr float ZhenXingSettlePause = 0.4f;  // after the last pass, before the turn
inline constexpr float ZhenXingGrowTime = 0.9f;     // growth from half to full size
inline constexpr float ZhenXingFightDelay = 1.f;    // from the turn to the fight
inline constexpr float ZhenXingFormedScale = 0.5f;

}  // namespace td
