// The road planner's cautious run, which the boss rule of the packaged roads rests on.
#include "game/gameplay/road/road_planner.h"

#include <gtest/gtest.h>

#include <string>

namespace td::test {
namespace {

struct PlanCase {
    const char* body;  // after "length 60" and "boss 1"
    int start;
    int best;             // 0: does not finish
    const char* problem;  // expected in the problem when it does not finish
};
void PrintTo(const PlanCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(std::string(c.body)) << " from " << c.start;
}

class Planner : public ::testing::TestWithParam<PlanCase> {};

TEST_P(Planner, WalksTheRoadCautiously) {
    const PlanCase& c = GetParam();
    RoadPlan p = RoadPlanner::Plan(ParseRoad(std::string("length 60\nboss 1\n") + c.body, "Road_P"), c.start);
    if (c.best == 0) {
        EXPECT_FALSE(p.finishes) << c.body;
        EXPECT_NE(p.problem.find(c.problem), std::string::npos) << p.problem;
    } else {
        EXPECT_TRUE(p.finishes) << c.body << ": " << p.problem;
        EXPECT_EQ(p.best, c.best) << c.body;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Planner,
    ::testing::Values(PlanCase{"gates 10 +3 x2\ngates 20 x2 +2\n", 1, 8, ""},  // the better gate of each row
                      PlanCase{"gates 10 -5 /2\n", 4, 2, ""},  // a row must be taken, the lesser evil
                      PlanCase{"gates 10 -5 -9\n", 4, 0, "line 3: every gate of the row ends the run at 4"},
                      PlanCase{"gates 10 /3 x2\n", 10, 20, ""},
                      PlanCase{"gate 10 x3 move\n", 5, 5, ""},          // a moving gain may be missed
                      PlanCase{"gate 10 -3 orbit\n", 5, 2, ""},         // a moving loss may be hit
                      PlanCase{"obstacle 10 4\n", 5, 5, ""},            // a still block is avoided
                      PlanCase{"obstacle 10 4 width=2.6\n", 5, 1, ""},  // a wall is not
                      PlanCase{"obstacle 10 5 move\n", 5, 0, "line 3: the obstacle 5 ends the run at 5"},
                      PlanCase{"plate 10 5\n", 5, 0, "the runner reaches the finish with nothing"},
                      PlanCase{"plate 10 6\n", 5, 0, "line 3: plate 6 against 5"},
                      PlanCase{"plate 10 3\ngates 20 +4 x2\n", 5, 6, ""},
                      PlanCase{"hammers 10 3 dmg=2\n", 10, 4, ""},        // every hammer of the group
                      PlanCase{"windmill 10 dmg=3\n", 10, 4, ""},         // both arms near the centre
                      PlanCase{"windmill 10 x=1.6 dmg=3\n", 10, 10, ""},  // avoided at the side
                      PlanCase{"gates 10 +? x2\n", 1, 11, ""},            // +? at its least
                      PlanCase{"gates 10 +? +30 min=10 max=20\n", 5, 35,
                               ""},                                 // the sure +30 beats +? on average
                      PlanCase{"gates 10 x? +15\n", 17, 20, ""},    // x? pays more on average: its least
                      PlanCase{"gates 10 x? +40\n", 17, 57, ""}));  // +40 beats x? on average

TEST(PlannerHighest, TheLuckiestRun) {
    auto highest = [](const char* body, int start) {
        return RoadPlanner::Highest(ParseRoad(std::string("length 60\nboss 1\n") + body, "Road_P"), start);
    };
    EXPECT_EQ(highest("gates 10 +? x2 min=5 max=9\n", 1), 9);
    EXPECT_EQ(highest("gates 10 x? +1\ngate 20 x2 move\n", 10), 60);
    EXPECT_EQ(highest("gate 10 -5 orbit\nobstacle 20 9\nplate 30 4\n", 10), 6);
    EXPECT_EQ(highest("gates 10 -5 -9\n", 20), 15) << "a row must still be taken";
}

TEST(PlannerTime, PlatesSlowTheRunDown) {
    RoadPlan plain = RoadPlanner::Plan(ParseRoad("length 60\nboss 1\ngates 10 +40 x2\n", "Road_P"));
    RoadPlan pushed =
        RoadPlanner::Plan(ParseRoad("length 60\nboss 1\ngates 10 +40 x2\nplate 30 20\n", "Road_P"));
    EXPECT_NEAR(plain.seconds, 20.0, 1e-6);
    EXPECT_GT(pushed.seconds, plain.seconds + 0.8);
    EXPECT_NEAR(RoadPlanner::Plan(ParseRoad("length 60\nboss 1\n", "Road_P"), 1, 0.8f).seconds, 25.0, 1e-6);
}

}  // namespace
}  // namespace td::test
