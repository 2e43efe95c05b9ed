// The ring formation as numbers: how many passes a side makes, how many figures each ring gets,
// the divisors and where a slot puts its figure.
#include "game/gameplay/war/zhen_xing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace td::test {
namespace {

std::vector<int> RingSizes(int n) {
    std::vector<int> sizes;
    for (auto& pass : PlanZhenXing(n, PlayerZhenXing.ringStep)) sizes.push_back(int(pass.size()));
    return sizes;
}

struct RingCase {
    int n;
    int rings;               // ZhenXingRingCount
    std::vector<int> sizes;  // figures per pass, in order (a trailing 0 is an empty pass)
    float playerK;
};
void PrintTo(const RingCase& c, std::ostream* os) {
    *os << c.n << " figures";
}

class RingTable : public ::testing::TestWithParam<RingCase> {};

TEST_P(RingTable, PassesRingsAndDivisor) {
    const RingCase& c = GetParam();
    EXPECT_EQ(ZhenXingRingCount(c.n), c.rings);
    EXPECT_EQ(RingSizes(c.n), c.sizes);
    EXPECT_FLOAT_EQ(PlayerZhenXingDivisor(c.n), c.playerK);
}

std::vector<int> Full(int rings, int tail) {
    std::vector<int> v(size_t(rings), 20);
    v.push_back(tail);
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Formations, RingTable,
    ::testing::Values(RingCase{9, 4, {9}, 2.4f},             // four passes allowed, one places all nine
                      RingCase{10, 1, {10}, 2.4f},           // one ring of ten
                      RingCase{20, 2, {20, 0}, 2.4f},        // a full ring and an empty pass
                      RingCase{55, 5, {20, 20, 15}, 2.4f},   // the third pass reaches the count
                      RingCase{203, 20, Full(10, 3), 6.6f},  // ten full rings and 3 in ring 10
                      RingCase{1, 0, {}, 2.4f},              // a single figure forms nothing
                      RingCase{0, 0, {}, 2.4f}, RingCase{2, 1, {2}, 2.4f}, RingCase{3, 1, {3}, 2.4f}));

TEST(ZhenXing, EverySideOfTwoOrMorePlacesExactlyItsNumberAtMostTwentyARing) {
    for (int n = 2; n <= 999; ++n) {
        auto passes = PlanZhenXing(n, BossZhenXing.ringStep);
        int placed = 0;
        for (size_t q = 0; q < passes.size(); ++q) {
            ASSERT_LE(passes[q].size(), 20u) << n;
            for (auto& slot : passes[q]) ASSERT_EQ(slot.ring, int(q)) << n;
            placed += int(passes[q].size());
        }
        ASSERT_EQ(placed, n) << "n = " << n;
        ASSERT_LE(int(passes.size()), ZhenXingRingCount(n)) << n;
    }
}

// The formation task works each pass out when it reaches it; it must walk the whole plan's
// passes, empty ones included, with the very same numbers.
TEST(ZhenXing, PassesOneAtATimeAreTheWholePlan) {
    for (float step : {PlayerZhenXing.ringStep, BossZhenXing.ringStep})
        for (int n : {-3, 0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 19, 20, 21, 39, 40, 41, 55, 99, 100, 101, 203, 400}) {
            const auto plan = PlanZhenXing(n, step);
            ZhenXingPasses passes(n, step);
            size_t q = 0;
            for (; passes.Next(); ++q) {
                ASSERT_LT(q, plan.size()) << n << " figures: a pass too many";
                EXPECT_EQ(passes.ring(), int(q)) << n;
                ASSERT_EQ(passes.size(), int(plan[q].size())) << n << " figures, pass " << q;
                for (int s = 0; s < passes.size(); ++s) {
                    const ZhenXingSlot a = passes.Slot(s), &b = plan[q][size_t(s)];
                    EXPECT_EQ(a.ring, b.ring);
                    // Bit for bit: the figures' places decide the war.
                    EXPECT_EQ(std::memcmp(&a.angle, &b.angle, sizeof(float)), 0) << n << " " << q << " " << s;
                    EXPECT_EQ(std::memcmp(&a.x, &b.x, sizeof(float)), 0) << n << " " << q << " " << s;
                    EXPECT_EQ(std::memcmp(&a.z, &b.z, sizeof(float)), 0) << n << " " << q << " " << s;
                }
            }
            EXPECT_EQ(q, plan.size()) << n << " figures";
            EXPECT_FALSE(passes.Next()) << n << ": no pass after the end";
        }
}

TEST(ZhenXing, DivisorsChangeAtTheTableBounds) {
    struct B {
        int n;
        float player, boss;
    };
    for (B b : {B{90, 2.4f, 2.4f}, B{91, 3.2f, 2.4f}, B{130, 3.2f, 2.4f}, B{131, 3.2f, 4.2f},
                B{149, 3.2f, 4.2f}, B{150, 4.9f, 4.2f}, B{200, 4.9f, 4.2f}, B{201, 4.9f, 6.2f},
                B{202, 4.9f, 6.2f}, B{203, 6.6f, 6.2f}}) {
        EXPECT_FLOAT_EQ(PlayerZhenXingDivisor(b.n), b.player) << b.n;
        EXPECT_FLOAT_EQ(BossZhenXingDivisor(b.n), b.boss) << b.n;
    }
}

TEST(ZhenXing, RingsTurnByTheSideStepAndSitAtRadiusQOverK) {
    auto player = PlanZhenXing(55, PlayerZhenXing.ringStep);
    auto boss = PlanZhenXing(55, BossZhenXing.ringStep);
    ASSERT_EQ(player.size(), 3u);
    // Slot 5 of ring 2: 90 degrees plus two ring steps.
    EXPECT_FLOAT_EQ(player[2][5].angle, 90.f + 2 * 2.f);
    EXPECT_FLOAT_EQ(boss[2][5].angle, 90.f + 2 * 4.f);
    const ZhenXingSlot& s = player[2][5];
    EXPECT_NEAR(s.x, std::cos(94.f * float(M_PI) / 180.f) * 2.f, 1e-5f);
    EXPECT_NEAR(s.z, std::sin(94.f * float(M_PI) / 180.f) * 2.f, 1e-5f);

    glm::vec3 p = ZhenXingLocalPosition(s, {0, 0}, 2.4f, PlayerZhenXing.zOffset);
    EXPECT_NEAR(p.x, s.x / 2.4f, 1e-6f);
    EXPECT_FLOAT_EQ(p.y, 0.4f);
    EXPECT_NEAR(p.z, s.z / 2.4f - 0.5f, 1e-6f);
    EXPECT_NEAR(std::hypot(p.x, p.z + 0.5f), 2.f / 2.4f, 1e-5f);

    // Ring 0 has radius 0: the jitter alone places its figures, shrunk by the divisor too.
    const ZhenXingSlot& centre = boss[0][7];
    glm::vec3 c = ZhenXingLocalPosition(centre, {1.2f, -0.6f}, 2.4f, BossZhenXing.zOffset);
    EXPECT_NEAR(c.x, 0.5f, 1e-6f);
    EXPECT_NEAR(c.z, -0.25f + 0.5f, 1e-6f);
}

}  // namespace
}  // namespace td::test
