// The UI driven headless through the command line: `press` through hit testing, `release`,
// the ui part of the state dump, and the test ads' controls.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Runs the executable's sim command on a timed script and judges it by its exit code, log text and
// JSON state. The fixture gives a test its own folder for script, profile, log and dump; Sim
// writes the script, waits for the command to end, then reads the results back. Two tests take a
// rewarded ad to its two outcomes, and the last calls the command directly and checks only the
// exit code.
struct SimRun {
    int code = -1;
    std::string log;
    nlohmann::json state;
};

class UiSim : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id plus test name keeps tests running in parallel processes out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("td_ui_sim_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    SimRun Sim(const std::string& script, const std::string& extra = "") {
        // The temporary stream closes at the end of this statement, so the script is on disk
        // before the command starts.
        std::ofstream(dir / "s.txt") << script;
        std::string cmd = std::string(TD_TALLYDASH_EXE) + " sim --profile " + (dir / "p").string() + " --script " +
                          (dir / "s.txt").string() + " --log " + (dir / "log.txt").string() + " --state " +
                          (dir / "state.json").string() + " " + extra + " > /dev/null 2>&1";
        SimRun r;
        int status = std::system(cmd.c_str());
        // std::system returns a wait status, not the exit code: on Linux an exit with 2 arrives as
        // 512, which WEXITSTATUS turns back into 2.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream log(dir / "log.txt");
        std::stringstream ss;
        ss << log.rdbuf();
        r.log = ss.str();
        std::ifstream st(dir / "state.json");
        // With exceptions off, malformed JSON gives a discarded value, and a missing file leaves
        // state null; is_object() is false for both, so tests assert it before reading members.
        if (st) r.state = nlohmann::json::parse(st, nullptr, false);
        return r;
    }
    fs::path dir;
};

TEST_F(UiSim, PressClosesTheRewardedAdThroughItsCloseControlAndTheRewardIsLost) {
    SimRun r = Sim("3 showad rewarded\n"
                "3.2 press Close\n"
                "3.3 release\n"
                "3.5 press Close\n"
                "4 quit\n",
                "--seconds 5 --ads fill,init=0.5,fill-time=0.2,settle=manual");
    ASSERT_EQ(r.code, 0) << r.log;
    EXPECT_NE(r.log.find("press Close: 'TestAds/Fullscreen/Close' at (570, 1259)"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("showad rewarded: answered false"), std::string::npos) << r.log;
    // Once the ad is gone its close control is inactive: not pressed, and the log says so.
    EXPECT_NE(r.log.find("press Close: not pressed: 'TestAds/Fullscreen/Close' is inactive"), std::string::npos)
        << r.log;
    ASSERT_TRUE(r.state.is_object());
    EXPECT_TRUE(r.state["ui"]["ad"]["fullscreen"].is_null());
    EXPECT_EQ(r.state["ui"]["language"], "en");
}

TEST_F(UiSim, WatchingARewardedAdToTheEndEarnsTheReward) {
    // The extra dump is taken at 3.2, between showad at 3 and Finish at 3.3, while the ad is still
    // up.
    SimRun r = Sim("3 showad rewarded\n3.2 state " + (dir / "during.json").string() +
                    "\n3.3 press Finish\n3.4 release\n4 quit\n",
                "--seconds 5 --ads fill,init=0.5,fill-time=0.2,settle=manual --lang de");
    ASSERT_EQ(r.code, 0) << r.log;
    EXPECT_NE(r.log.find("showad rewarded: answered true"), std::string::npos) << r.log;
    std::ifstream in(dir / "during.json");
    nlohmann::json during = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(during.is_object());
    const auto& full = during["ui"]["ad"]["fullscreen"];
    // Must stay ahead of the lookups below: full is const, and operator[] on a const object
    // requires the key to exist.
    ASSERT_TRUE(full.is_object());
    EXPECT_EQ(full["format"], "rewarded");
    EXPECT_EQ(full["close"], "Close: no reward");
    EXPECT_TRUE(full["watchToTheEnd"].get<bool>());
    EXPECT_EQ(during["ui"]["language"], "de");
}

TEST_F(UiSim, BadLanguageAndBadSafeAreaAreRefused) {
    std::ofstream(dir / "s.txt") << "";
    for (const char* args : {"--lang xx", "--safe-area 10", "--screen tall"}) {
        std::string cmd = std::string(TD_TALLYDASH_EXE) + " sim --seconds 0.1 " + args + " > /dev/null 2>&1";
        int status = std::system(cmd.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2) << args;
    }
}

}  // namespace
