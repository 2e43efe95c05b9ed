// The career: coins carried from road to road buy the upgrades the price table allows (a fixture
// of three roads); verify-levels rejects a road whose boss leaves its band; and the packaged roads
// won by a player who never steers are exactly those docs/verify-levels.md lists.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "app/game_modules.h"
#include "game/gameplay/autopilot/career.h"
#include "support/run_tallydash.h"

namespace td::test {
namespace {

namespace fs = std::filesystem;

std::string CareerFixture(const std::string& name) {
    return std::string(TD_TEST_FIXTURES) + "/career/" + name;
}

// Owns a started runner and its profile folder for the length of one test. A constructor cannot
// use ASSERT_TRUE, which returns from the function, so the result is kept in `started` and the
// test asserts on it before it plays a road.
struct Session {
    fs::path profile;
    LevelRunner runner;
    explicit Session(const std::vector<std::string>& overlays, float dt = 1.f / 30.f) {
        // The name holds the process id alone, so two sessions alive at once in one process would
        // share a profile; the tests here make one each.
        profile = fs::temp_directory_path() / ("td_career_" + std::to_string(getpid()));
        fs::remove_all(profile);
        LevelRunnerOptions o;
        o.assetRoot = TD_SOURCE_ASSET_ROOT;
        o.overlays = overlays;
        o.profileDir = profile.string();
        o.dt = dt;
        o.maxSeconds = 150;
        std::string error;
        InstallGameModules();
        started = runner.Start(o, error);
        EXPECT_TRUE(started) << error;
    }
    ~Session() {
        // Stopped first, because the runner was started on the folder removed next.
        runner.Stop();
        fs::remove_all(profile);
    }
    bool started = false;
};

TEST(Career, CoinsCarriedFromRoadToRoadBuyWhatThePriceTableAllows) {
    Session s({CareerFixture("shop")});
    ASSERT_TRUE(s.started);
    // Road 1 pays 124 - 20, road 2 pays (start + 200) - 6; from a starting number of 4 the coins
    // cross the 100 of step 4, meet the ad step at 5 and then the 200 of step 6.
    struct Press {
        int road, from, coinsBefore, price;
        bool bought;
        int coinsAfter;
    };
    // One way the ads can go, with the presses expected in order over all three roads and the
    // starting number expected on each road. The presses of a road end with the first one refused,
    // which is why an unaffordable step is listed too.
    struct Policy {
        bool adsComplete;
        std::vector<Press> presses;
        // With ads completing, road 1 leaves 104 coins; step 4 takes 100, the ad step is free and
        // step 6 is refused at 4 coins, so road 2 starts from 6. It pays 206 - 6 = 200, which
        // makes 204 and buys step 6 on road 3. With ads failing, road 2 starts from 5 and pays 205
        // - 6 = 199, so 203 coins stand before an ad step that coins cannot pass.
        std::vector<int> starts;
    } policies[] = {
        {true,
         {{1, 4, 0, 100, false, 0},
          {2, 4, 104, 100, true, 4},
          {2, 5, 4, 0, true, 4},
          {2, 6, 4, 200, false, 4},
          {3, 6, 204, 200, true, 4},
          {3, 7, 4, 200, false, 4}},
         {4, 6, 7}},
        {false,
         {{1, 4, 0, 100, false, 0}, {2, 4, 104, 100, true, 4}, {2, 5, 4, 0, false, 4}, {3, 5, 203, 0, false, 203}},
         {4, 5, 5}},
    };
    for (const Policy& p : policies) {
        SCOPED_TRACE(p.adsComplete ? "ads complete" : "ads fail");
        CareerOptions o;
        o.roads = {1, 2, 3};
        o.startNumber = 4;
        o.adsComplete = p.adsComplete;
        o.playWar = false;
        std::vector<CareerRoad> roads = Career::Play(s.runner, o);
        ASSERT_EQ(roads.size(), 3u);
        // The presses of all roads are flattened into one list, with the road's number added, to
        // be compared in order with the policy's.
        std::vector<Press> got;
        for (const CareerRoad& r : roads) {
            for (const CareerPress& c : r.presses)
                got.push_back({r.road, c.from, c.coinsBefore, c.price, c.bought, c.coinsAfter});
            // The message looks at the first problem only if there is one, so a road that is not
            // ok and lists none does not index an empty list.
            EXPECT_TRUE(r.ok()) << r.road << ": " << (r.problems.empty() ? "" : r.problems[0]);
        }
        // The sizes must agree before the loop indexes both lists.
        ASSERT_EQ(got.size(), p.presses.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE("press " + std::to_string(i));
            EXPECT_EQ(got[i].road, p.presses[i].road);
            EXPECT_EQ(got[i].from, p.presses[i].from);
            EXPECT_EQ(got[i].coinsBefore, p.presses[i].coinsBefore);
            EXPECT_EQ(got[i].price, p.presses[i].price);
            EXPECT_EQ(got[i].bought, p.presses[i].bought);
            EXPECT_EQ(got[i].coinsAfter, p.presses[i].coinsAfter);
        }
        for (size_t i = 0; i < roads.size(); ++i) {
            EXPECT_EQ(roads[i].start, p.starts[i]);
            EXPECT_EQ(roads[i].winnings, roads[i].best.finishNumber - roads[i].best.bossCount);
            // Coins must pass from one road to the next unchanged. The last road has no successor,
            // so it is compared with itself.
            EXPECT_EQ(roads[i].coinsAfter, (i + 1 < roads.size() ? roads[i + 1].coinsBefore : roads[i].coinsAfter));
        }
    }
}

TEST(Career, FiveFoldEveryOtherWinPaysFiveTimesOnTheSecond) {
    Session s({CareerFixture("shop")});
    ASSERT_TRUE(s.started);
    CareerOptions o;
    o.roads = {1, 2};
    o.startNumber = 20;  // nothing to buy: the coins show the winnings alone
    o.fiveFoldEvery = 2;
    o.playWar = false;
    std::vector<CareerRoad> roads = Career::Play(s.runner, o);
    ASSERT_EQ(roads.size(), 2u);
    EXPECT_FALSE(roads[0].fiveFold);
    // The start of 20 grows by 120 on road 1, as 4 grows to 124 in the shop test.
    EXPECT_EQ(roads[0].winnings, 140 - 20);
    EXPECT_TRUE(roads[1].fiveFold);
    // 140 + 120 is not what road 2 shows: it starts from 20 again, adds 200 and beats a boss of 6,
    // so 214 is paid five times, 1070 coins, and the purse ends at 1190.
    EXPECT_EQ(roads[1].winnings, 5 * (220 - 6));
    EXPECT_EQ(roads[1].coinsAfter, 120 + 5 * 214);
}

// Runs the command itself, not the runner, since the exit code and the status word in the table
// are what is being checked. The two fixtures are a pair: the fair boss shows that the weak one
// fails for its boss and not for the options both runs share.
TEST(Career, VerifyLevelsFailsARoadWhoseBossIsTooWeakForItsBand) {
    struct Case {
        const char* fixture;
        int exitCode;
        const char* status;
    } cases[] = {{"weak_boss", 1, "ABOVE BAND"}, {"fair_boss", 0, "won"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        test::CmdResult r =
            test::Tallydash("verify-levels --roads 30 --no-war --dt 0.0333 --assets " + CareerFixture(c.fixture));
        // Checked before the exit code, and fatal, so that a run which never exited is reported as
        // that and not as a wrong code.
        ASSERT_NE(r.code, -1) << "the command exited by itself\n" << r.out;
        EXPECT_EQ(r.code, c.exitCode) << r.out;
        EXPECT_NE(r.out.find(c.status), std::string::npos) << r.out;
    }
}

TEST(Career, ThePackagedRoadsWonWithoutSteeringAreTheOnesTheDocsList) {
    // docs/verify-levels.md, "Without steering", from the curve's starting number.
    const std::set<int> listed = {1, 2, 3, 7, 13, 17, 23, 31, 41, 51};
    Session s({}, 1.f / 60.f);  // the frame time of verify-levels
    ASSERT_TRUE(s.started);
    // Set once, before the first road; the same runner then plays all sixty.
    s.runner.SetSteering(false);
    std::set<int> won;
    for (int road = 1; road <= 60; ++road) {
        RoadRun r = s.runner.PlayRoad(road, CurveStartNumber(road));
        // A run that ends neither way would otherwise just count as a road not won and could hide
        // behind the list.
        EXPECT_TRUE(r.finished || r.failed) << "road " << road << " neither finished nor used up";
        if (r.won()) won.insert(road);
    }
    // Equality works both ways: a listed road that is lost fails, and so does an unlisted road
    // that is won. A change to roads or physics that moves this set has to move the list here and
    // in the docs together.
    EXPECT_EQ(won, listed);
    // These three are in the list already; this loop names the one that was lost and says why it
    // matters.
    for (int road : {1, 2, 3}) EXPECT_TRUE(won.count(road)) << "the opening is won without steering: " << road;
}

}  // namespace
}  // namespace td::test
