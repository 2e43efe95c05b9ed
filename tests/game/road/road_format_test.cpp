// The road format: what a road text turns into, and the errors a broken text gets, each naming the
// road, the line and the problem.
#include "game/gameplay/road/road_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/asset_database.h"

namespace td::test {
namespace {

const char* const kHeader = "length 60\nsky 2\nboss 12\n";

// The valid header always goes in front, so this helper can't produce a road with a missing or
// broken header; those cases call ParseRoad directly.
RoadDesc Parse(const std::string& body) {
    return ParseRoad(std::string(kHeader) + body, "Road_T");
}

TEST(RoadFormat, ElementsLandWhereTheLinesPutThem) {
    RoadDesc d = Parse(
        "# a comment line\n"
        "gates 10 +4 x2        # a row of two\n"
        "gates 20 +3 x2 -1\n"
        "gate 30 +? min=5 max=9 x=left move\n"
        "obstacle 36 7 x=right width=1.5\n"
        "plate 42 15 travel=4 time=1.5\n"
        "hammers 48 2 dmg=3 gap=2\n"
        "windmill 52 x=-1.6 dmg=4\n"
        "star 12 x=-2.5 y=1.5 spin=3\n"
        "character 40\n"
        "marker 25 x=0.3\n");
    EXPECT_FLOAT_EQ(d.length, 60);
    EXPECT_EQ(d.sky, 2);
    EXPECT_EQ(d.bossCount, 12);
    // Two gates, then three, then eight lines giving one element each: 2 + 3 + 8 = 13. The comment
    // line adds nothing. A wrong count must stop the test here, because the checks below index up
    // to 12.
    ASSERT_EQ(d.elements.size(), 13u);

    const RoadElement& l = d.elements[0];
    const RoadElement& r = d.elements[1];
    EXPECT_EQ(l.op, "+4");
    EXPECT_EQ(r.op, "x2");
    EXPECT_FLOAT_EQ(l.x, -RoadDesc::kLane);
    EXPECT_FLOAT_EQ(r.x, RoadDesc::kLane);
    EXPECT_EQ(l.line, 5);
    EXPECT_FLOAT_EQ(l.z, 10);
    // A row of three spreads over three lanes with narrower gates.
    EXPECT_FLOAT_EQ(d.elements[2].x, -RoadDesc::kLane3);
    EXPECT_FLOAT_EQ(d.elements[3].x, 0);
    EXPECT_FLOAT_EQ(d.elements[4].x, RoadDesc::kLane3);
    EXPECT_LT(d.elements[3].width, l.width);

    // The question mark stays in the operation as written, and the bounds of the random operand
    // are held apart in randMin and randMax.
    const RoadElement& g = d.elements[5];
    EXPECT_EQ(g.op, "+?");
    EXPECT_EQ(g.randMin, 5);
    EXPECT_EQ(g.randMax, 9);
    EXPECT_TRUE(g.motion.move);
    EXPECT_GT(g.motion.moveSpeed, 0.002f) << "a bare 'move' is a visible sweep, not the crawl of the default";

    const RoadElement& o = d.elements[6];
    EXPECT_EQ(o.kind, RoadElementKind::Obstacle);
    EXPECT_EQ(o.damage, 7);
    EXPECT_FLOAT_EQ(o.width, 1.5f);

    const RoadElement& p = d.elements[7];
    EXPECT_EQ(p.number, 15);
    EXPECT_FLOAT_EQ(p.travel, 4);
    EXPECT_FLOAT_EQ(p.time, 1.5f);

    // A hammers line gives one element carrying the count, not one element per hammer, so the
    // windmill follows directly at index 9.
    EXPECT_EQ(d.elements[8].count, 2);
    EXPECT_EQ(d.elements[8].damage, 3);
    EXPECT_FLOAT_EQ(d.elements[9].x, -1.6f);
    EXPECT_EQ(d.elements[9].damage, 4);
    // The single option spin=3 has two effects: it turns the spin on and sets its speed.
    EXPECT_TRUE(d.elements[10].motion.spin);
    EXPECT_FLOAT_EQ(d.elements[10].motion.spinSpeed, 3);
    EXPECT_EQ(d.elements[12].kind, RoadElementKind::Marker);
}

struct BadRoad {
    const char* body;     // after the header lines (length, sky, boss are lines 1-3)
    const char* problem;  // expected in the message, with the line
};
// GoogleTest finds this overload by argument type and uses it to show the parameter of a failing
// case. PrintToString quotes the body and escapes its newlines, so a leading blank line stays
// visible.
void PrintTo(const BadRoad& c, std::ostream* os) {
    *os << ::testing::PrintToString(std::string(c.body));
}

class RoadFormatErrors : public ::testing::TestWithParam<BadRoad> {};

TEST_P(RoadFormatErrors, NameTheRoadTheLineAndTheProblem) {
    const BadRoad& c = GetParam();
    try {
        Parse(c.body);
        // Reached only when Parse returns without throwing. FAIL records the failure and returns
        // from the test; it doesn't throw by default, so the catch below is not involved.
        FAIL() << "accepted: " << c.body;
    } catch (const RoadFormatError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("Road_T.road"), std::string::npos) << what;
        // A substring match, so a row may give just the start of a message, as the gate at 59 does
        // with its open bracket.
        EXPECT_NE(what.find(c.problem), std::string::npos) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RoadFormatErrors,
    ::testing::Values(
        BadRoad{"obstacle 20 5x\n", "line 4: obstacle damage '5x' is not a decimal integer"},
        BadRoad{"obstacle 20 -3\n", "line 4: obstacle damage '-3' is not a decimal integer"},
        BadRoad{"obstacle 20 2.5\n", "line 4: obstacle damage '2.5' is not a decimal integer"},
        BadRoad{"obstacle 20 0\n", "line 4: obstacle damage 0 is outside 1 to 999"},
        BadRoad{"\nspikes 20 3\n", "line 5: unknown element 'spikes'"},
        BadRoad{"gate 20 *3\n", "line 4: gate '*3' must be a sign"},
        BadRoad{"gate 20 +3a\n", "line 4: gate '+3a': operand '3a' is not a decimal integer or ?"},
        BadRoad{"gate 20 /0\n", "line 4: gate '/0': the operand must be from 1 to 999"},
        BadRoad{"gate 20 x1000\n", "line 4: gate 'x1000': the operand must be from 1 to 999"},
        BadRoad{"gate 20 -?\n", "line 4: gate '-?': a random operand goes only with + or x"},
        BadRoad{"gate 20\n", "line 4: expected 'gate DISTANCE OPERATION'"},
        BadRoad{"gates 20 +3\n", "line 4: a row of gates has two or three operations, found 1"},
        BadRoad{"gates 20 +3 x2 min=4\n", "line 4: min= goes only with a '+?' gate"},
        BadRoad{"gate 20 +? min=9 max=9\n", "line 4: min=9 must be below max=9"},
        BadRoad{"gate 20 +3 colour=red\n", "line 4: unknown option 'colour' for a gate"},
        BadRoad{"gate 20 +3 x=far\n", "line 4: x='far' is not left, right, center or a number"},
        BadRoad{"gate 20 +3 x=2.5\n", "line 4: x=2.5 is off the road"},
        BadRoad{"gate 20 +3 x=left x=right\n", "line 4: option 'x' is given twice"},
        BadRoad{"gate 59 +3\n", "line 4: gate at 59 is outside the road (4 to 58"},
        BadRoad{"gate 1 +3\n", "line 4: gate at 1 is outside the road"},
        BadRoad{"gate ten +3\n", "line 4: distance 'ten' is not a number"},
        BadRoad{"plate 30 0\n", "line 4: plate number 0 is outside 1 to 999"},
        BadRoad{"plate 30 12 x=left\n", "line 4: unknown option 'x' for a plate"},
        BadRoad{"plate 30 12 travel=20\n", "line 4: travel='20' is not a number from 1 to 8"},
        BadRoad{"hammers 30 9\n", "line 4: hammer count 9 is outside 1 to 6"},
        BadRoad{"hammers 55 4 gap=2\n", "line 4: the last of the hammers would stand past the finish"},
        BadRoad{"windmill 30 dmg=two\n", "line 4: windmill damage 'two' is not a decimal integer"},
        BadRoad{"length 80\n", "line 4: a second 'length' line (the first is line 1)"},
        BadRoad{"boss 1000\n", "line 4: a second 'boss' line"},
        BadRoad{"sky 7\n", "line 4: a second 'sky' line"}));

// These texts go to ParseRoad whole, so line numbers start at 1 here, not at 4.
TEST(RoadFormat, HeaderErrors) {
    struct Case {
        const char* text;
        const char* problem;
    };
    // A missing header line has no line to point at, so the first two cases expect the road's name
    // instead. A missing sky line is no error: the planner tests parse roads without one.
    const Case cases[] = {
        {"sky 1\nboss 5\ngate 10 +2\n", "Road_T.road: no 'length' line"},
        {"length 60\ngate 10 +2\n", "Road_T.road: no 'boss' line"},
        {"length 5\nboss 5\n", "line 1: length 5 is outside 20 to 400"},
        {"length long\nboss 5\n", "line 1: length 'long' is not a number"},
        {"length 60\nboss 0\n", "line 2: boss count 0 is outside 1 to 999"},
        {"length 60\nboss 1e3\n", "line 2: boss count '1e3' is not a decimal integer"},
        {"length 60\nboss 10 at=2\n", "line 2: boss at='2' is not a distance from 4 to 20"},
        {"length 60\nboss 10\nsky -1\n", "line 3: sky '-1' is not an index from 0 to 3"},
    };
    for (const Case& c : cases) {
        try {
            ParseRoad(c.text, "Road_T");
            // ADD_FAILURE, unlike FAIL, doesn't return, so the remaining cases still run after one
            // is wrongly accepted.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const RoadFormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
        }
    }
}

// The parser has to carry on after a bad line and collect what it finds. Three bad lines in a row
// must give exactly three problems, in the order of the lines.
TEST(RoadFormat, EveryProblemIsListedNotOnlyTheFirst) {
    try {
        Parse("obstacle 20 x\ngate 25 +\nboulder 30\n");
        FAIL();
    } catch (const RoadFormatError& e) {
        // Must be an ASSERT, since the lines below index the list up to 2.
        ASSERT_EQ(e.problems().size(), 3u) << e.what();
        EXPECT_NE(e.problems()[0].find("line 4"), std::string::npos);
        EXPECT_NE(e.problems()[1].find("line 5"), std::string::npos);
        EXPECT_NE(e.problems()[2].find("line 6: unknown element 'boulder'"), std::string::npos);
    }
}

// An early road file, kept as it was written, still reads the same.
TEST(RoadFormat, EarlyRoadFileStillReads) {
    std::string text;
    // Stops on a failed read, so a missing fixture isn't mistaken for a change in the format.
    ASSERT_TRUE(AssetDatabase::ReadFile(std::string(TD_TEST_FIXTURES) + "/road/early_road.road", text));
    RoadDesc d = ParseRoad(text, "early_road");
    EXPECT_FLOAT_EQ(d.length, 54);
    EXPECT_EQ(d.bossCount, 9);
    // Guards the access to index 4 below.
    ASSERT_EQ(d.elements.size(), 5u);
    EXPECT_EQ(d.elements[4].kind, RoadElementKind::Obstacle);
    EXPECT_EQ(d.elements[4].damage, 2);
}

}  // namespace
}  // namespace td::test
