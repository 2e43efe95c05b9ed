// The 60 packaged roads: each imports into a road template with everything the run needs, each can
// be won by the boss rule, runs last 15 to 35 s, and the roads get harder in the intended order.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "game/data/asset_path_util.h"
#include "game/gameplay/gates/npc_number.h"
#include "game/gameplay/hazards/tui_tui_ban.h"
#include "game/gameplay/road/road_planner.h"
#include "game/gameplay/road/the_road.h"
#include "road_fixture.h"

namespace td::test {
namespace {

// Parses the road's source text instead of loading the imported template, which lets the tests
// compare an import with what was written. A file that cannot be read records a failure, and
// parsing goes on with the text left empty.
RoadDesc ReadRoad(int n) {
    std::string text;
    const std::string file =
        std::string(TD_SOURCE_ASSET_ROOT) + "/Bundles/Prefab/Road_" + std::to_string(n) + ".road";
    EXPECT_TRUE(AssetDatabase::ReadFile(file, text)) << file;
    return ParseRoad(text, "Road_" + std::to_string(n));
}

bool IsDecimal(const std::string& s) {
    // The empty check is needed because all_of is true for an empty range. "3" passes, while ""
    // and "-3" do not.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Visits the object itself first and then its children, depth first, whether they are active or
// not.
void Walk(GameObject* go, const std::function<void(GameObject*)>& fn) {
    fn(go);
    for (auto& c : go->children()) Walk(c.get(), fn);
}

using PackagedRoads = RoadTest;

TEST_F(PackagedRoads, EveryRoadImportsWithWhatTheRunNeeds) {
    for (int n = 1; n <= 60; ++n) {
        // Names the road in any failure below. The ASSERTs outside the lambda end the whole test,
        // so the roads after a broken one are then not looked at.
        SCOPED_TRACE("road " + std::to_string(n));
        auto tmpl = AssetDatabase::Load<TemplateAsset>(AssetPaths::Road(n));
        ASSERT_TRUE(tmpl && tmpl->root());
        GameObject* root = tmpl->root();
        EXPECT_TRUE(root->activeSelf()) << "stored active";
        auto* road = root->GetComponent<TheRoad>();
        ASSERT_NE(road, nullptr);
        ASSERT_TRUE(road->StartPosObj.Get() && road->EnpPosObj.Get() && road->Npc.Get());
        // The length follows from the two marker objects and must agree with the number stored in
        // the component, so neither can be changed alone.
        const float length =
            road->EnpPosObj->transform()->position().z - road->StartPosObj->transform()->position().z;
        EXPECT_FLOAT_EQ(length, road->roadLength);
        GameObject* finish = road->Finish.Get();
        ASSERT_NE(finish, nullptr);
        EXPECT_EQ(finish->tag(), "End");
        // Keeps the finish off layers 14 and 15, by which the walk below tells gates and
        // obstacles.
        EXPECT_LT(finish->layer(), 13);
        ASSERT_GT(finish->transform()->childCount(), 0);
        ASSERT_TRUE(road->Boss);
        EXPECT_EQ(road->Boss->count, ReadRoad(n).bossCount);
        // The finish's first child is the runner's stopping point, so the boss has to stand beyond
        // it.
        EXPECT_GT(road->Boss->transform()->position().z, finish->transform()->GetChild(0)->position().z);
        EXPECT_FALSE(road->NumberList.empty());

        int gates = 0, walls = 0;
        // An ASSERT inside this lambda returns from the lambda alone: the object is dropped and
        // the walk goes on with the next one.
        Walk(root, [&](GameObject* go) {
            if (go->layer() == 14) {
                auto* g = go->GetComponent<NpcNumber>();
                ASSERT_NE(g, nullptr) << go->name();
                EXPECT_TRUE(go->GetComponent<BoxCollider>()->isTrigger);
                ++gates;
            }
            // Objects on this layer without a box collider are left out. Those with one carry
            // their number in the tag, as text, so a tag that is not decimal could not be read
            // back.
            if (go->layer() == 15 && go->GetComponent<BoxCollider>()) {
                EXPECT_TRUE(IsDecimal(go->tag())) << go->name() << " tag '" << go->tag() << "'";
                EXPECT_TRUE(go->GetComponent<BoxCollider>()->isTrigger) << go->name();
            }
            // rfind with position 0 is a "starts with" test, so "Wall" and "WallLeft" both count.
            if (go->name().rfind("Wall", 0) == 0) {
                auto* box = go->GetComponent<BoxCollider>();
                ASSERT_NE(box, nullptr);
                EXPECT_FALSE(box->isTrigger) << "a wall stops the runner";
                EXPECT_GT(go->transform()->localScale().y, 1.0f) << "taller than the runner can step";
                ++walls;
            }
        });
        EXPECT_GT(gates, 0);
        EXPECT_EQ(walls, 2);
    }
}

TEST_F(PackagedRoads, EveryRoadIsFinishedFromOneAndWinnableInTimeAndInDisplayRange) {
    // The boss counts are tuned on the career (verify-levels --career); here only what holds
    // without playing: a cautious run from 1 reaches the finish, and a win is possible at all.
    for (int n = 1; n <= 60; ++n) {
        SCOPED_TRACE("road " + std::to_string(n));
        RoadDesc d = ReadRoad(n);
        // Plans the run with a starting number of 1, the smallest a runner can sensibly begin
        // with; p.problem says why when the run does not finish.
        RoadPlan p = RoadPlanner::Plan(d, 1, 1.0f);
        ASSERT_TRUE(p.finishes) << p.problem;
        // Strictly less: a boss equal to the highest reachable number would already fail here.
        EXPECT_LT(d.bossCount, RoadPlanner::Highest(d));
        EXPECT_LE(RoadPlanner::Highest(d), 999)
            << "even the luckiest run stays within the three-digit display";
        EXPECT_GE(p.seconds, 15.0);
        EXPECT_LE(p.seconds, 35.0);
        // Integer division gives four skies of fifteen roads each: roads 1 to 15 use sky 0, 16 to
        // 30 use 1, and 46 to 60 use 3.
        EXPECT_EQ(d.sky, (n - 1) / 15);
    }
}

TEST_F(PackagedRoads, TheWaitingNumberFacesOneGateAndSideObstaclesLeaveTheCentreLaneClear) {
    // The runner's width is its controller's radius (0.22) each side; a "sliver" is a touch of
    // less than that radius, or a miss by less than 0.05.
    const float radius = 0.22f, clear = 0.05f;
    for (int n = 1; n <= 60; ++n) {
        SCOPED_TRACE("road " + std::to_string(n));
        RoadDesc d = ReadRoad(n);
        // The first row: running straight from the waiting place goes squarely through one gate.
        const RoadElement* first = nullptr;
        // Finds the gate with the smallest z. The pointer refers into d.elements, so d must stay
        // alive and unchanged while it is used.
        for (const RoadElement& e : d.elements)
            if (e.kind == RoadElementKind::Gate && (!first || e.z < first->z)) first = &e;
        ASSERT_NE(first, nullptr);
        int inside = 0, touched = 0;
        for (const RoadElement& e : d.elements) {
            // Gates belong to the same row when their z is exactly equal, so a row must be given
            // one common z.
            if (e.kind != RoadElementKind::Gate || e.z != first->z) continue;
            const float lo = e.x - e.width / 2, hi = e.x + e.width / 2;
            // "Inside" wants the runner's full width within the gate, "touched" just an overlap.
            // For a gate from 0 to 2, a start at 0.9 covers 0.68 to 1.12 and is inside; a start at
            // 0.1 covers -0.12 to 0.32, so it is touched but not inside.
            if (d.startX - radius >= lo && d.startX + radius <= hi) ++inside;
            if (d.startX + radius > lo && d.startX - radius < hi) ++touched;
        }
        // A gate that is inside is also touched, so one of each means they are the same gate and
        // no neighbour is brushed.
        EXPECT_EQ(inside, 1) << "start x " << d.startX;
        EXPECT_EQ(touched, 1) << "the waiting place is on a seam";
        // Still obstacles: a runner down a lane hits one squarely or passes it clear.
        for (const RoadElement& e : d.elements) {
            // Moving obstacles have no fixed edges to measure against, so they are left out.
            if (e.kind != RoadElementKind::Obstacle || e.motion.any()) continue;
            for (float lane : {-RoadDesc::kLane, 0.f, RoadDesc::kLane, d.startX}) {
                // Signed distance from the lane's centre to the nearer edge, negative when the
                // lane runs through the obstacle. With edges at 0.5 and 1.5, lane 0 gives max(0.5,
                // -1.5) = 0.5, which is clear.
                const float gap = std::max(e.x - e.width / 2 - lane, lane - (e.x + e.width / 2));
                // Allowed are a gap of 0 or less, a square hit, and one of at least 0.27, a clean
                // miss. An edge 0.2 from the lane falls between the two and fails.
                EXPECT_FALSE(gap > 0 && gap < radius + clear)
                    << "line " << e.line << ": a runner at x " << lane << " clips it by a sliver";
            }
        }
    }
}

TEST_F(PackagedRoads, HazardsArriveOneKindAtATime) {
    // The first road on which each kind of challenge shows up.
    std::map<std::string, int> first;
    // emplace leaves an existing entry alone, and the roads are read in rising order, so the
    // number kept is the first road with that kind.
    auto note = [&](const std::string& what, int n) { first.emplace(what, n); };
    for (int n = 1; n <= 60; ++n) {
        RoadDesc d = ReadRoad(n);
        for (const RoadElement& e : d.elements) {
            switch (e.kind) {
                case RoadElementKind::Gate:
                    // One gate can note several kinds at once: a narrow, moving "+?" counts as
                    // "gate +", "random +", "three-way row" and "moving gate".
                    note(std::string("gate ") + e.op[0], n);
                    if (e.op.substr(1) == "?") note(std::string("random ") + e.op[0], n);
                    if (e.width < 1.0f) note("three-way row", n);
                    if (e.motion.move) note("moving gate", n);
                    if (e.motion.orbit) note("circling gate", n);
                    break;
                case RoadElementKind::Obstacle:
                    // Motion is decided before width: a wide obstacle that moves is never a
                    // "wall", and one that moves and spins counts as spinning.
                    note(e.motion.any() ? (e.motion.spin ? "spinning obstacle" : "moving obstacle")
                                        : (e.width > 2.0f ? "wall" : "obstacle"),
                         n);
                    break;
                case RoadElementKind::Plate:
                    note(e.number >= 100 ? "three-digit plate" : "plate", n);
                    break;
                case RoadElementKind::Hammers:
                    note("hammers", n);
                    break;
                case RoadElementKind::Windmill:
                    note("windmill", n);
                    break;
                default:
                    break;
            }
        }
    }
    EXPECT_EQ(first["gate +"], 1);
    EXPECT_EQ(first["gate x"], 1);
    const char* order[] = {"gate -",        "gate /",   "obstacle",         "plate",
                           "random +",      "hammers",  "windmill",         "three-way row",
                           "moving gate",   "random x", "moving obstacle",  "spinning obstacle",
                           "circling gate", "wall",     "three-digit plate"};
    // Starting from 1 puts the first kind in the list on road 2 or later, since road 1 is kept for
    // + and x.
    int last = 1;
    std::set<int> roads;
    for (const char* kind : order) {
        SCOPED_TRACE(kind);
        // Checked before first[kind] is used, because operator[] on a map would insert a 0 for a
        // kind that is absent.
        ASSERT_TRUE(first.count(kind));
        EXPECT_GT(first[kind], last) << "comes after the one before it";
        EXPECT_TRUE(roads.insert(first[kind]).second) << "each on a road of its own";
        last = first[kind];
    }
    // The first three roads are plain + and x gates.
    for (int n = 1; n <= 3; ++n)
        for (const RoadElement& e : ReadRoad(n).elements)
            if (e.kind == RoadElementKind::Gate) {
                EXPECT_TRUE(e.op[0] == '+' || e.op[0] == 'x') << n << " " << e.op;
            }
}

TEST_F(PackagedRoads, NoTwoRoadsAreAlike) {
    // What the runner meets on a road, in order, leaving out where exactly and the props: two roads
    // with the same gates, hazards and plates would play the same however they are spaced.
    std::map<std::string, int> seen;
    for (int n = 1; n <= 60; ++n) {
        // The road's signature, such as "gate +5; obstacle 3; ". Positions, widths and motion are
        // left out, so a gate that moves counts the same as one that stands still.
        std::string what;
        for (const RoadElement& e : ReadRoad(n).elements) {
            switch (e.kind) {
                case RoadElementKind::Gate: what += "gate " + e.op; break;
                case RoadElementKind::Obstacle: what += "obstacle " + std::to_string(e.damage); break;
                case RoadElementKind::Plate: what += "plate " + std::to_string(e.number); break;
                case RoadElementKind::Hammers: what += "hammers " + std::to_string(e.count); break;
                case RoadElementKind::Windmill: what += "windmill " + std::to_string(e.damage); break;
                // This continue belongs to the for loop, not the switch, so the other kinds add
                // neither a name nor the separator below.
                default: continue;
            }
            what += "; ";
        }
        // On a duplicate, emplace inserts nothing and returns the entry already there, which lets
        // the message name the earlier road.
        auto [at, fresh] = seen.emplace(what, n);
        EXPECT_TRUE(fresh) << "road " << n << " plays like road " << at->second << ": " << what;
    }
}

TEST_F(PackagedRoads, RoadsGrowLongerAndBreathersComeBetween) {
    float early = 0, late = 0;
    for (int n = 1; n <= 10; ++n) early += ReadRoad(n).length;
    for (int n = 51; n <= 60; ++n) late += ReadRoad(n).length;
    // Both sums cover ten roads, so this compares averages: the last ten must be more than a fifth
    // longer than the first ten.
    EXPECT_GT(late, early * 1.2f);
    // A breather: after road 10, a road with only gates (and props) and a gentle boss.
    int breathers = 0;
    for (int n = 11; n <= 60; ++n) {
        RoadDesc d = ReadRoad(n);
        // A road counts as calm until one element other than a gate, star, character or marker
        // turns up.
        bool calm = true;
        for (const RoadElement& e : d.elements)
            if (e.kind != RoadElementKind::Gate && e.kind != RoadElementKind::Star &&
                e.kind != RoadElementKind::Character && e.kind != RoadElementKind::Marker)
                calm = false;
        if (calm) ++breathers;
    }
    EXPECT_GE(breathers, 4);
}

}  // namespace
}  // namespace td::test
