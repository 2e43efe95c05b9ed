// The target search over one side's picture: for every kind of crowd the index it returns is the
// one a front-to-back scan of all the entries picks (the same float squared distance, strictly
// closer than the range, the first entry on a tie, only the first `count` entries, never a figure
// that cannot be targeted), also while figures walk between cells, jump across the crowd, leave it
// and come back.
#include "game/gameplay/balls/ball_roster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/core/gameobject.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "game/gameplay/balls/ball.h"

namespace td::test {
namespace {

enum class Shape {
    Tight,      // a war block: 20 to a row, 0.22 apart, a little jitter
    TwoBlocks,  // two blocks 80 apart
    Spread,     // anywhere on a 200 by 200 field
    Lattice,    // whole-number places, most of them taken several times: ties everywhere
    OneSpot,    // everyone on the same place
    Line,       // one file along x
};

struct Case {
    const char* name;
    Shape shape;
    uint32_t seed;
    int size;
    float idle;    // share of children that are inactive
    float noBall;  // share of children without a Ball
};

const Case kCases[] = {
    {"Tight", Shape::Tight, 1, 300, 0.f, 0.f},          {"TightHalfIdle", Shape::Tight, 2, 280, 0.5f, 0.02f},
    {"TwoBlocks", Shape::TwoBlocks, 3, 300, 0.1f, 0.f}, {"Spread", Shape::Spread, 4, 300, 0.1f, 0.f},
    {"SpreadFew", Shape::Spread, 5, 40, 0.f, 0.f},      {"Lattice", Shape::Lattice, 6, 300, 0.2f, 0.f},
    {"LatticeSmall", Shape::Lattice, 7, 60, 0.f, 0.f},  {"OneSpot", Shape::OneSpot, 8, 200, 0.f, 0.f},
    {"Line", Shape::Line, 9, 250, 0.1f, 0.f},           {"AllIdle", Shape::Tight, 10, 120, 1.f, 0.f},
    {"Empty", Shape::Tight, 11, 0, 0.f, 0.f},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// What the search must return: the first entry below count at the least squared distance, strictly
// inside the range, among the figures that can be targeted.
int ScanReference(const std::vector<glm::vec3>& pos, const std::vector<bool>& targetable,
                  const glm::vec3& from, int count, float maxDistance) {
    int n = std::min(count, int(pos.size()));
    float best = maxDistance * maxDistance;
    int found = -1;
    for (int i = 0; i < n; ++i) {
        if (!targetable[size_t(i)]) continue;
        float dx = pos[size_t(i)].x - from.x, dy = pos[size_t(i)].y - from.y, dz = pos[size_t(i)].z - from.z;
        float d2 = dx * dx + dy * dy + dz * dz;
        if (d2 < best) {
            best = d2;
            found = i;
        }
    }
    return found;
}

class BallRosterTest : public ::testing::TestWithParam<Case> {
  protected:
    BallRosterTest() : rng(GetParam().seed) {
        Time::Reset();
        BallRoster::ResetForTests();
    }
    ~BallRosterTest() override { BallRoster::ResetForTests(); }

    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    glm::vec3 Place(Shape shape, int i) {
        switch (shape) {
            case Shape::Tight:
                return {(float(i % 20) - 9.5f) * 0.22f + Uniform(-0.02f, 0.02f), 0.f,
                        float(i / 20) * 0.22f + Uniform(-0.02f, 0.02f)};
            case Shape::TwoBlocks: {
                float z = i % 2 ? 80.f : 0.f;
                int j = i / 2;
                return {float(j % 12) * 0.25f + Uniform(-0.03f, 0.03f), 0.f, z + float(j / 12) * 0.25f};
            }
            case Shape::Spread:
                return {Uniform(-100, 100), Uniform(-1, 3), Uniform(-100, 100)};
            case Shape::Lattice:
                return {float(Below(8)), float(Below(2)), float(Below(8))};
            case Shape::OneSpot:
                return {1.5f, 0.25f, -2.f};
            case Shape::Line:
                return {float(i) * 0.3f, 0.f, 5.f};
        }
        return {};
    }

    // The side's parent at the origin, so a figure's world position is its local one exactly.
    void Build(const Case& c) {
        father = GameObject::Create("Side");
        for (int i = 0; i < c.size; ++i) {
            GameObject* go = GameObject::Create("Figure", father->transform());
            glm::vec3 p = Place(c.shape, i);
            go->transform()->SetLocalPosition(p);
            bool hasBall = Uniform(0, 1) >= c.noBall;
            bool active = Uniform(0, 1) >= c.idle;
            balls.push_back(hasBall ? go->AddComponent<Ball>() : nullptr);
            if (!active) go->SetActive(false);
            pos.push_back(p);
            targetable.push_back(hasBall && active);
        }
    }

    // A place to search from: on a figure (distance zero, duplicates tie), beside one, anywhere
    // around the crowd, on a half-way point of the lattice, or far outside it.
    glm::vec3 From(Shape shape) {
        int kind = Below(5);
        if (!pos.empty() && kind == 0) return pos[size_t(Below(int(pos.size())))];
        if (!pos.empty() && kind == 1)
            return pos[size_t(Below(int(pos.size())))] +
                   glm::vec3(Uniform(-0.3f, 0.3f), Uniform(-0.1f, 0.1f), Uniform(-0.3f, 0.3f));
        if (kind == 2 && shape == Shape::Lattice)
            return {float(Below(17)) * 0.5f - 0.5f, float(Below(3)) * 0.5f, float(Below(17)) * 0.5f - 0.5f};
        if (kind == 4) {
            float far = std::vector<float>{50.f, 1e3f, 1e5f}[size_t(Below(3))];
            return {Uniform(-far, far), Uniform(-2, 2), Uniform(-far, far)};
        }
        glm::vec3 lo(1e9f), hi(-1e9f);
        for (auto& p : pos) lo = glm::min(lo, p), hi = glm::max(hi, p);
        if (pos.empty()) lo = hi = glm::vec3(0);
        glm::vec3 pad = (hi - lo) * 0.2f + glm::vec3(0.5f);
        return {Uniform(lo.x - pad.x, hi.x + pad.x), Uniform(-0.5f, 1.f),
                Uniform(lo.z - pad.z, hi.z + pad.z)};
    }

    // Searches from many places with assorted ranges and counts; each must match the scan.
    void ExpectScanResults(const std::string& when, int searches) {
        BallRoster& roster = BallRoster::Of(father);
        ASSERT_EQ(roster.size(), int(pos.size()));
        const int n = int(pos.size());
        const float ranges[] = {100.f, 3.f, 0.5f, 0.05f, 0.f, 1e4f};
        int found = 0;
        for (int s = 0; s < searches; ++s) {
            glm::vec3 from = From(GetParam().shape);
            float range = ranges[Below(6)];
            int counts[] = {n, n, n - 1, n * 3 / 4, n / 2 + 1, n / 3, 7, n + 5};
            int count = counts[Below(8)];
            int want = ScanReference(pos, targetable, from, count, range);
            int got = roster.Nearest(from, count, range);
            found += want >= 0;
            ASSERT_EQ(got, want) << when << ": from (" << from.x << ", " << from.y << ", " << from.z
                                 << ") range " << range << " count " << count << " of " << n;
            // A hint (the searcher's last target) may name anything: in or out of range or count,
            // a figure that cannot be targeted, or nothing at all. The answer stays the same.
            int hint = Below(n + 4) - 2;
            ASSERT_EQ(roster.Nearest(from, count, range, hint), want)
                << when << ": hint " << hint << " from (" << from.x << ", " << from.y << ", " << from.z
                << ") range " << range << " count " << count << " of " << n;
            if (got >= 0) {
                EXPECT_EQ(roster.BallAt(got), balls[size_t(got)]);
            }
        }
        // The table is meant to find figures, not only to agree on finding none.
        bool anyTarget = std::find(targetable.begin(), targetable.end(), true) != targetable.end();
        if (anyTarget) {
            EXPECT_GT(found, searches / 10) << when;
        }
    }

    World world;
    std::mt19937 rng;
    GameObject* father = nullptr;
    std::vector<Ball*> balls;
    std::vector<glm::vec3> pos;
    std::vector<bool> targetable;
};

TEST_P(BallRosterTest, TheNearestTargetIsTheOneAFullScanPicks) {
    Build(GetParam());
    ExpectScanResults("as built", 3000);
}

TEST_P(BallRosterTest, FiguresThatMoveThemselvesAreFoundWhereTheyWent) {
    const Case& c = GetParam();
    Build(c);
    BallRoster::Of(father);  // current: moves now update the picture
    glm::vec3 centre(0);
    for (auto& p : pos) centre += p / float(std::max(1, c.size));
    for (int step = 0; step < 12; ++step) {
        for (int i = 0; i < c.size; ++i) {
            if (!balls[size_t(i)]) continue;
            glm::vec3 p = pos[size_t(i)];
            int kind = Below(10);
            if (kind < 6) {
                // Walking toward the middle, over several frames' worth: crosses cells.
                glm::vec3 d = centre - p;
                float len = std::max(glm::length(d), 1e-3f);
                p += d / len * std::min(len, Uniform(0.02f, 0.4f));
            } else if (kind == 6) {
                p = pos[size_t(Below(c.size))];  // onto another figure: a tie
            } else if (kind == 7) {
                p = {Uniform(-300, 300), 0.f, Uniform(-300, 300)};  // far off the crowd
            } else if (kind == 8) {
                p = centre + glm::vec3(Uniform(-1, 1), 0.f, Uniform(-1, 1));  // back into it
            } else {
                continue;
            }
            BallRoster::Moved(balls[size_t(i)], p);
            // An idle figure's entry stays far away whatever it reports.
            if (targetable[size_t(i)]) pos[size_t(i)] = p;
        }
        ExpectScanResults("after step " + std::to_string(step), 300);
    }
}

INSTANTIATE_TEST_SUITE_P(Crowds, BallRosterTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace td::test
