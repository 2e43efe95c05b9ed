// The headless game through its command line: deterministic logs, the state dump, scripts
// with clean and abrupt exits, and the errors for bad scripts and a broken start-up scene.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/run_tallydash.h"

namespace fs = std::filesystem;

namespace {
using td::test::CmdResult;
using td::test::ReadAll;
using td::test::Tallydash;



// Gives each test its own folder for scripts, logs, dumps and profiles. Tests name several
// profiles inside it, so runs can be kept apart or made to share saved state.
class SimCli : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("td_sim_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removes what an earlier process with the same id may have left behind.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Profile(const char* name) { return (dir / name).string(); }
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // command reads it. Writing the same name again replaces it.
    void Script(const char* name, const std::string& text) { std::ofstream(dir / name) << text; }
    fs::path dir;
};
}  // namespace

TEST_F(SimCli, SameSeedSameScriptSameLogAndAStateDump) {
    Script("s.txt", "# start-up only\n2.5 state " + (dir / "mid.json").string() + "\n");
    // Seed, length and script are shared, while each run gets its own new profile, so neither
    // starts from what the other saved.
    std::string common = " --seconds 4 --seed 7 --script " + (dir / "s.txt").string();
    CmdResult a = Tallydash("sim --profile " + Profile("a") + common + " --log " + (dir / "a.log").string() +
                      " --state " + (dir / "end.json").string());
    // This run follows the same script and so writes mid.json again; the copy parsed below is the
    // later one.
    CmdResult b = Tallydash("sim --profile " + Profile("b") + common + " --log " + (dir / "b.log").string());
    ASSERT_EQ(a.code, 0) << a.out;
    ASSERT_EQ(b.code, 0) << b.out;
    std::string logA = ReadAll(dir / "a.log");
    EXPECT_FALSE(logA.empty());
    // The whole logs are compared, so a wall-clock time or a profile path in a log line would
    // break this check.
    EXPECT_EQ(logA, ReadAll(dir / "b.log"));
    EXPECT_NE(logA.find("开始进入游戏"), std::string::npos);

    auto mid = nlohmann::json::parse(ReadAll(dir / "mid.json"));
    auto end = nlohmann::json::parse(ReadAll(dir / "end.json"));
    EXPECT_DOUBLE_EQ(mid["time"].get<double>(), 2.5);
    // 4 s at 60 frames a second makes 240 frames.
    EXPECT_EQ(end["frame"], 240);
    for (const char* key : {"gameType", "progress", "appData", "skins", "config", "active"})
        EXPECT_TRUE(end.contains(key)) << key;
    EXPECT_EQ(end["config"]["ShopInfo"], 9);
    EXPECT_EQ(end["progress"]["curNumberLv"], 1);
}

TEST_F(SimCli, QuitCommitsAndKillCommitsNothing) {
    // Both runs write a preference through the prefs command first, then the game runs.
    Script("quit.txt", "1 quit\n");
    Script("kill.txt", "1 kill\n");
    // The script quits at 1 s of the 5 requested, so the dump must show frame 60, not 300. The
    // dump still has to be written on this clean exit.
    CmdResult q = Tallydash("sim --seconds 5 --profile " + Profile("q") + " --script " + (dir / "quit.txt").string() +
                      " --state " + (dir / "q.json").string());
    EXPECT_EQ(q.code, 0) << q.out;
    EXPECT_EQ(nlohmann::json::parse(ReadAll(dir / "q.json"))["frame"], 60) << "quit ends the run at once";
    CmdResult k = Tallydash("sim --seconds 5 --profile " + Profile("k") + " --script " + (dir / "kill.txt").string() +
                      " --state " + (dir / "k.json").string());
    // The kill comes at the same second as the quit above, but with its own exit code and without
    // the end dump, even though --state was given.
    EXPECT_EQ(k.code, 137);
    EXPECT_FALSE(fs::exists(dir / "k.json")) << "an abrupt exit writes nothing more";
}

TEST_F(SimCli, BadScriptsAndBrokenStartSceneFailBeforeOrAtStart) {
    // The first line is valid and the error is on the second. The quit at 1 s must not run first,
    // so the whole script has to be checked before the game starts.
    Script("bad.txt", "1 quit\n2 fly high\n");
    CmdResult bad = Tallydash("sim --profile " + Profile("p") + " --script " + (dir / "bad.txt").string());
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.out.find("line 2: unknown command 'fly'"), std::string::npos) << bad.out;
    EXPECT_EQ(bad.out.find("开始"), std::string::npos) << "nothing ran";

    // Here the command line is fine and the start-up scene is broken, so the code is 1 rather than
    // 2. The path is joined from adjacent string literals, so the macro has to be a literal.
    CmdResult broken = Tallydash("sim --seconds 1 --profile " + Profile("p") + " --assets " TD_TEST_FIXTURES "/sim/broken");
    EXPECT_EQ(broken.code, 1);
    EXPECT_NE(broken.out.find("Start.scene"), std::string::npos) << broken.out;
    EXPECT_NE(broken.out.find("NoSuchThing"), std::string::npos) << broken.out;
}

// The whole game, not just its start-up: the autopilot plays the first road and the boss war
// after it, and two runs with the same seed end in the same state, every subsystem included.
TEST_F(SimCli, AnAutoplayedRoadAndItsWarEndInTheSameStateTwice) {
    std::vector<std::string> dumps;
    for (const char* name : {"a", "b"}) {
        const fs::path state = dir / (std::string(name) + ".json");
        // The autopilot runs on a new profile, so the script answers the privacy notice that would
        // otherwise stay up.
        Script("notice.txt", "1.5 press AcceptContinueBtn\n1.6 release\n");
        CmdResult r = Tallydash("sim --autoplay --seconds 45 --seed 3 --profile " + Profile(name) + " --script " +
                                (dir / "notice.txt").string() + " --log " + (dir / (std::string(name) + ".log")).string() +
                                " --state " + state.string());
        ASSERT_EQ(r.code, 0) << r.out;
        dumps.push_back(ReadAll(state));
    }
    auto end = nlohmann::json::parse(dumps[0]);
    // Checked first and fatally, because the next line indexes into this value.
    ASSERT_TRUE(end["war"].contains("lastGameFinish")) << end["war"].dump();
    EXPECT_EQ(end["war"]["lastGameFinish"][0], 1) << "the war was fought and won";
    EXPECT_EQ(end["gameType"], "GameWin");
    // Comparing hashes gives a failure with two short numbers; the full comparison after it is
    // what proves the dumps equal. The profiles differ, so a dump must not contain its profile
    // path.
    EXPECT_EQ(std::hash<std::string>{}(dumps[0]), std::hash<std::string>{}(dumps[1]));
    EXPECT_EQ(dumps[0], dumps[1]);
}

TEST_F(SimCli, ClaimingAWonRoadLeavesTheNextRoadWaitingAndSaved) {
    // The autopilot plays road 1 and wins its war well before 40 s; the claim comes after the
    // win panel is up. The privacy notice of a fresh profile is answered first.
    std::string before = (dir / "before.json").string(), after = (dir / "after.json").string();
    // The dumps at 39.5 and 40.5 stand on either side of the claim at 40. The quit at 41 ends the
    // run cleanly before its 45 s are over, so the next session can read what was saved.
    Script("claim.txt", "1.5 press AcceptContinueBtn\n1.6 release\n39.5 state " + before +
                            "\n40 press nextBtn\n40.1 release\n40.5 state " + after + "\n41 quit\n");
    CmdResult won = Tallydash("sim --autoplay --seconds 45 --profile " + Profile("p") + " --script " +
                              (dir / "claim.txt").string() + " --log " + (dir / "won.log").string());
    ASSERT_EQ(won.code, 0) << won.out;
    auto b = nlohmann::json::parse(ReadAll(before));
    auto a = nlohmann::json::parse(ReadAll(after));
    // If the road were not won by 39.5 the claim would have nothing to act on, so the test stops
    // here instead of reporting misleading differences.
    ASSERT_EQ(b["gameType"], "GameWin") << "road 1 is won before the claim";
    EXPECT_EQ(a["gameType"], "GameReday");
    EXPECT_EQ(a["player"]["roadNumber"], 2);
    EXPECT_EQ(a["appData"]["_Lv"], 2);
    EXPECT_EQ(a["progress"]["_showLv"], 2);
    EXPECT_EQ(a["progress"]["level"], 2);

    // Saved: the next session on the profile waits on road 2.
    CmdResult next = Tallydash("sim --seconds 3 --profile " + Profile("p") + " --state " +
                               (dir / "next.json").string() + " --log " + (dir / "next.log").string());
    ASSERT_EQ(next.code, 0) << next.out;
    auto n = nlohmann::json::parse(ReadAll(dir / "next.json"));
    EXPECT_EQ(n["gameType"], "GameReday");
    EXPECT_EQ(n["player"]["roadNumber"], 2);
    EXPECT_EQ(n["appData"]["_Lv"], 2);

    // A known command with too few values must be refused just like an unknown one, with the
    // script error code and the line number.
    Script("bad.txt", "1 tap 100\n");
    CmdResult bad = Tallydash("sim --profile " + Profile("q") + " --script " + (dir / "bad.txt").string());
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.out.find("line 1"), std::string::npos) << bad.out;
}

TEST_F(SimCli, HelpAndVersionOnEveryCommand) {
    // No profile or script is passed, so help and version must work without either.
    for (const char* cmd : {"--help", "sim --help", "play --help", "prefs --help", "--version"}) {
        CmdResult r = Tallydash(cmd);
        EXPECT_EQ(r.code, 0) << cmd << r.out;
        EXPECT_FALSE(r.out.empty()) << cmd;
    }
}
