// The game's screens played through the command line as a player would: presses on named
// controls (`press NAME`), the ads settled by the local ad network's policy, kills, the network
// switched off, and the state dump's "gameView", "ui", "progress", "appData" and "skins" parts
// read back. The roads come from tests/fixtures/screens (short roads every run wins, loses in the
// war, or loses on the road), so a level takes about 19 s of game time.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/event_store.h"
#include "support/run_tallydash.h"

namespace fs = std::filesystem;
using nlohmann::json;
using td::test::ReadAll;

namespace {

std::string Fixture(const std::string& name) { return std::string(TD_TEST_FIXTURES) + "/screens/" + name; }

// Returns the exit code; the command's output is copied only when the caller passes a string for
// it.
int RunCommand(const std::string& args, std::string* out = nullptr) {
    td::test::CmdResult r = td::test::Tallydash(args);
    if (out) *out = r.out;
    return r.code;
}


// The notice accepted, then the start control pressed: the run starts at 2.1 s; on the winning
// road the level-end panels are up by 19.2 s.
constexpr const char* kAcceptAndStart =
    "1.5 press AcceptContinueBtn\n1.6 release\n2.0 press startBtn\n2.1 release\n";

// The release follows 0.1 s after the press, so the next press in a script should start later than
// that. Press(20.0, "nextBtn") gives "20 press nextBtn" and "20.1 release".
std::string Press(double t, const std::string& name) {
    std::ostringstream s;
    s << t << " press " << name << "\n" << (t + 0.1) << " release\n";
    return s.str();
}

// The name must match exactly. The dump must contain gameView and panels, because indexing a const
// json object with a missing key is undefined.
bool HasPanel(const json& state, const std::string& panel) {
    for (auto& p : state["gameView"]["panels"])
        if (p == panel) return true;
    return false;
}

// Returns the first text whose path ends in pathEnd. The ending need not begin at a path
// separator: "GlobTxt" alone would also match "reGlobTxtBg/ReGlobTxt", so callers include the
// parent's name.
std::string TextAt(const json& state, const std::string& pathEnd) {
    for (auto& t : state["ui"]["texts"]) {
        std::string path = t["path"];
        if (path.size() >= pathEnd.size() && path.compare(path.size() - pathEnd.size(), pathEnd.size(), pathEnd) == 0)
            return t["text"];
    }
    return "<none>";
}

class Screens : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Parameterised test names contain slashes, which would turn the folder name into nested
        // folders.
        for (char& c : name)
            if (c == '/') c = '_';
        dir = fs::temp_directory_path() / ("td_screens_" + std::to_string(getpid()) + "_" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        profile = (dir / "profile").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // One sim run on the profile; the end state, and the log in `log`. `script` may write
    // intermediate dumps with "T state NAME" (a name inside the test's folder).
    json Sim(std::string script, double seconds, const std::string& extra = "--ads fill,after=0.5",
             const std::string& fixture = "win", int wantCode = 0) {
        size_t at = 0;
        // Puts the test's folder before each dump name, so "19.6 state mid.json" gets the full
        // path of mid.json. Adding 7 skips " state " itself; without it the search would find the
        // same place forever.
        while ((at = script.find(" state ", at)) != std::string::npos) {
            at += 7;
            // Joining with an empty name leaves a trailing separator, so the file name can follow
            // directly.
            script.insert(at, (dir / "").string());
        }
        // The temporary stream closes at the end of this statement, so the whole script is on disk
        // before the command starts.
        std::ofstream(dir / "script.txt") << script;
        std::ostringstream args;
        // The extra options come last, which lets a test add a second --assets after the
        // fixture's. Passing them also replaces the default ad policy, so tests that need one
        // repeat it.
        args << "sim --profile " << profile << " --assets " << Fixture(fixture) << " --seconds " << seconds
             << " --script " << (dir / "script.txt").string() << " --log " << (dir / "log.txt").string()
             << " --state " << (dir / "end.json").string() << " " << extra;
        std::string out;
        int code = RunCommand(args.str(), &out);
        EXPECT_EQ(code, wantCode) << out;
        // The log is read before the early return, so it can be checked after a killed run too.
        log = ReadAll(dir / "log.txt");
        fs::remove(dir / "script.txt");
        // A run meant to fail returns a null value. Reading end.json here could pick up the dump
        // of an earlier run in the same test.
        if (wantCode != 0) return json();
        return State("end.json");
    }
    json State(const std::string& name) {
        std::string text = ReadAll(dir / name);
        // Parsing without exceptions turns a damaged dump into a discarded value, which is
        // reported as a test failure with the file's name.
        json j = json::parse(text, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << name << " is not a state dump";
        return j;
    }
    // The single quotes keep the double quotes of the JSON and the semicolons of the skin list
    // inside one argument, so a value must not contain a single quote itself.
    void SetPref(const std::string& key, const std::string& value) {
        std::string out;
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_EQ(RunCommand("prefs set " + key + " '" + value + "' --profile " + profile, &out), 0) << out;
    }
    // Writes the saved progress directly, so a test can begin at a later level without playing up
    // to it. The level goes into both _showLv and level. Call it before Sim, and after any removal
    // of the profile.
    void SetProgress(int showLv, int money, int numberLv = 1, int skin = 0) {
        std::ostringstream s;
        s << "{\"curPreId\":" << skin << ",\"curNumberLv\":" << numberLv << ",\"_showLv\":" << showLv
          << ",\"money\":" << money << ",\"level\":" << showLv << "}";
        SetPref("TallyDash_SAVE_DATA", s.str());
    }
    // Reads the events stored in the profile and keeps the progression ones in their stored order.
    // They cover each run made on that profile, so a test that counts them must start from a fresh
    // one.
    std::vector<td::EventRecord> Progression() {
        std::vector<td::EventRecord> all, out;
        std::string error;
        EXPECT_TRUE(td::EventStore::ReadAll(td::EventStore::FileIn(profile), all, error)) << error;
        for (auto& e : all)
            if (e.kind == "progression") out.push_back(e);
        return out;
    }

    fs::path dir;
    // SetUp fixes only the path. Runs in one test share this profile unless the test removes it,
    // which is how saved state is checked across sessions.
    std::string profile;
    // Holds the log of the latest Sim call only; the next call replaces it.
    std::string log;
};

}  // namespace

TEST_F(Screens, WinningLevelOneBanksTheWinningsShowsLevelTwoAndBuildsRoadTwo) {
    // The dump at 19.6 lies between the panels coming up at 19.2 and the claim at 20.0. The end
    // state at 21 shows the home screen after the claim.
    json end = Sim(std::string(kAcceptAndStart) + "19.6 state mid.json\n" + Press(20.0, "nextBtn"), 21);
    json mid = State("mid.json");
    EXPECT_TRUE(HasPanel(mid, "ResultInfo_Success"));
    EXPECT_EQ(mid["gameView"]["winnings"], 36);
    EXPECT_EQ(mid["gameView"]["skinBar"], 33) << "the first win fills a third of the skin bar";
    EXPECT_TRUE(mid["gameView"]["winBan"]) << "the reward board shows once the bar is full";
    // The reward button offers five times the winnings: 36 * 5 = 180.
    EXPECT_EQ(TextAt(mid, "WinBan/WinBtn/WinNumberTxt"), "+180");
    EXPECT_EQ(TextAt(mid, "WinBan/HDNumberBg/HDNumberTxt"), "+36");
    EXPECT_EQ(TextAt(mid, "reGlobTxtBg/ReGlobTxt"), "36") << "the coins counted up to the new sum";
    EXPECT_EQ(mid["progress"]["money"], 36) << "banked with the win";
    EXPECT_EQ(mid["ui"]["ad"]["mrec"], true);
    EXPECT_EQ(mid["ui"]["ad"]["banner"], false);

    EXPECT_TRUE(HasPanel(end, "MainInfo"));
    EXPECT_FALSE(HasPanel(end, "ResultInfo_Success"));
    EXPECT_EQ(end["progress"]["money"], 36) << "claim adds nothing more";
    EXPECT_EQ(end["progress"]["_showLv"], 2);
    EXPECT_EQ(end["appData"]["_Lv"], 2);
    EXPECT_EQ(end["road"]["name"], "Road_2(Clone)");
    EXPECT_EQ(end["gameType"], "GameReday");
    EXPECT_EQ(TextAt(end, "LvShow/level_Text"), "Level 2");
    EXPECT_EQ(TextAt(end, "Glob/GlobTxt"), "36");
    EXPECT_EQ(end["ui"]["ad"]["banner"], true);

    auto events = Progression();
    // Fatal on purpose, since the lines below index both events.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "Start");
    EXPECT_EQ(events[0].score.value_or(0), 1);
    EXPECT_EQ(events[1].name, "Complete");
    EXPECT_EQ(events[1].text2.value_or(""), "AdOk");
    EXPECT_EQ(events[1].text3.value_or(""), "0") << "the level-finish event carries the level won minus one";
}

TEST_F(Screens, WithoutAnInterstitialTheWinIsReportedAdNo) {
    // No claim is pressed, so the Complete event must be recorded by the win itself before the run
    // ends at 20 s.
    Sim(kAcceptAndStart, 20, "--ads nofill");
    auto events = Progression();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].name, "Complete");
    EXPECT_EQ(events[1].text2.value_or(""), "AdNo");
}

TEST_F(Screens, AKillAfterAWinOrAfterTheClaimKeepsCoinsLevelAndRoad) {
    // 19.7 falls after the panels are up but before the claim at 20.0, and 20.6 falls after the
    // claim's release at 20.1. Both must leave the same saved state.
    for (double killAt : {19.7, 20.6}) {
        SCOPED_TRACE(killAt);
        // Without this the second pass would start from the level 2 and the coins saved by the
        // first.
        fs::remove_all(profile);
        std::ostringstream s;
        s << kAcceptAndStart << Press(20.0, "nextBtn") << killAt << " kill\n";
        Sim(s.str(), 30, "--ads fill,after=0.5", "win", 137);
        // An empty script on the same profile: everything checked below can only come from what
        // was saved before the kill.
        json after = Sim("", 2.5);
        EXPECT_EQ(after["progress"]["money"], 36);
        EXPECT_EQ(after["progress"]["_showLv"], 2);
        EXPECT_EQ(after["appData"]["_Lv"], 2) << "road and shown level are saved together";
        EXPECT_EQ(TextAt(after, "LvShow/level_Text"), "Level 2");
    }
}

TEST_F(Screens, TheThirdWinOffersASkinWithTheRefuseButtonHiddenForASecond) {
    // Starting at level 3 makes this run's win the third one, so the skin bar reaches 100 without
    // two earlier runs.
    SetProgress(3, 0);
    // The two dumps, 0.7 s apart, fall on either side of the moment the refuse button appears. The
    // refusal at 20.0 comes after that moment, when the button can be pressed.
    json end = Sim(std::string(kAcceptAndStart) + "18.9 state early.json\n19.6 state later.json\n" +
                       Press(20.0, "NoSkinBtn"),
                   21);
    json early = State("early.json"), later = State("later.json");
    EXPECT_TRUE(HasPanel(early, "SkinLiWuInfo"));
    EXPECT_FALSE(early["gameView"]["noSkinBtn"]);
    EXPECT_TRUE(later["gameView"]["noSkinBtn"]);
    EXPECT_EQ(later["gameView"]["skinBar"], 100);
    // Refusing before the sixth level just closes the gift: no ad, no skin.
    EXPECT_FALSE(HasPanel(end, "SkinLiWuInfo"));
    EXPECT_TRUE(HasPanel(end, "ResultInfo_Success"));
    EXPECT_TRUE(end["gameView"]["rewardedWait"].is_null());
    // In each entry the middle number is the skin and the last is its state, so only skin 0 is
    // obtained here.
    EXPECT_EQ(end["skins"], "0_0_1;0_1_0;0_2_0;0_3_0;0_4_0;0_5_0;0_6_0;0_7_0;0_8_0");
    EXPECT_EQ(end["progress"]["money"], 36);
}

TEST_F(Screens, RefusingTheGiftAfterTheSixthLevelStillAsksForAnAdAndItsRewardGrantsTheSkin) {
    SetProgress(6, 0);
    // The dump at 20.2 catches the rewarded ad still on screen, 0.2 s after the refusal. By the
    // end at 22 s it has settled and skin 1 has been granted.
    json end = Sim(std::string(kAcceptAndStart) + Press(20.0, "NoSkinBtn") + "20.2 state asked.json\n", 22);
    json asked = State("asked.json");
    EXPECT_EQ(asked["ui"]["ad"]["fullscreen"]["format"], "rewarded");
    EXPECT_NE(log.find("当前是第六关强制领取皮肤"), std::string::npos);
    EXPECT_EQ(end["skins"], "0_0_1;0_1_1;0_2_0;0_3_0;0_4_0;0_5_0;0_6_0;0_7_0;0_8_0;");
    EXPECT_EQ(end["progress"]["curPreId"], 1) << "the player wears the new skin";
    EXPECT_FALSE(HasPanel(end, "SkinLiWuInfo"));
}

TEST_F(Screens, TheFiveFoldRewardPaysOnlyForACompletedAd) {
    // The win has already banked 36. A completed ad raises that to 5 * 36 = 180, while a closed ad
    // and no ad both leave it at 36; only the missing ad shows the tip.
    struct Case {
        const char* ads;
        int money;
        bool tip;
    } cases[] = {
        {"--ads fill,after=0.5", 180, false},
        {"--ads fill,settle=close,after=0.5", 36, false},
        {"--ads nofill", 36, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ads);
        fs::remove_all(profile);
        json end = Sim(std::string(kAcceptAndStart) + Press(20.0, "WinBtn") + "20.3 state tip.json\n", 22, c.ads);
        EXPECT_EQ(end["progress"]["money"], c.money);
        EXPECT_TRUE(HasPanel(end, "MainInfo")) << "home again with the level rebuilt";
        // The next road is built in all three cases, so moving on does not depend on the ad paying
        // out.
        EXPECT_EQ(end["road"]["name"], "Road_2(Clone)");
        EXPECT_EQ(HasPanel(State("tip.json"), "noAdTip"), c.tip);
        EXPECT_FALSE(HasPanel(end, "waitingViewObj"));
    }
}

TEST_F(Screens, ARewardedAdOnScreenFor25SecondsStillRewards) {
    // With manual settling each ad step is scripted. The interstitial is completed at 19.0 so that
    // the win panel can take the press at 20.5. The rewarded ad is displayed at 20.8 and completed
    // at 46.0, about 25 s later.
    std::string script = std::string(kAcceptAndStart) + "19.0 ad interstitial complete\n" + Press(20.5, "WinBtn") +
                         "20.8 ad rewarded display\n40.0 state watching.json\n46.0 ad rewarded complete\n";
    json end = Sim(script, 47, "--ads fill,settle=manual");
    json watching = State("watching.json");
    EXPECT_EQ(watching["gameView"]["rewardedWait"]["path"], 3) << "still waiting after 20 s of the ad on screen";
    EXPECT_EQ(end["progress"]["money"], 180);
    // The 15 s limit must apply to waiting for an ad to appear, not to the time it is watched.
    EXPECT_EQ(log.find("no rewarded ad within 15 s"), std::string::npos);
}

TEST_F(Screens, AnInterstitialThatNeverShowsHoldsTheWaitingOverlayFor15Seconds) {
    // A manual settle never reports the display by itself: the wait runs out.
    json end = Sim(std::string(kAcceptAndStart) + "25.0 state waiting.json\n", 36, "--ads fill,settle=manual");
    json waiting = State("waiting.json");
    EXPECT_TRUE(HasPanel(waiting, "waitingViewObj"));
    EXPECT_FALSE(HasPanel(waiting, "ResultInfo_Success"));
    EXPECT_TRUE(HasPanel(end, "ResultInfo_Success"));
    EXPECT_FALSE(HasPanel(end, "waitingViewObj"));
    auto events = Progression();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].text2.value_or(""), "AdNo");
}

TEST_F(Screens, TheStartingNumberUpgradeFollowsThePriceTable) {
    // Rows give the starting state, whether the button is pressed, the ad policy and the expected
    // outcome. From level 4 with 150 coins, a press costs 100 and leaves level 5 with 50. From
    // level 5 with none, a completed video ad gives level 6, while a closed one changes nothing.
    struct Case {
        int numberLv, money;
        bool press;
        const char* ads;
        int wantLv, wantMoney;
        // The price is compared as the text on the button, so it is a string such as "100". It is
        // null when the button offers a video or has reached its maximum.
        json price;
        bool affordable, video, max;
    } cases[] = {
        {1, 99, false, "--ads fill,after=0.5", 1, 99, "100", false, false, false},
        {1, 100, false, "--ads fill,after=0.5", 1, 100, "100", true, false, false},
        {1, 99, true, "--ads fill,after=0.5", 1, 99, "100", false, false, false},
        {4, 150, true, "--ads fill,after=0.5", 5, 50, nullptr, false, true, false},
        {5, 0, true, "--ads fill,after=0.5", 6, 0, "200", false, false, false},
        {5, 0, true, "--ads fill,settle=close,after=0.5", 5, 0, nullptr, false, true, false},
        {18, 400, true, "--ads fill,after=0.5", 19, 0, nullptr, false, true, false},
        {20, 1000, true, "--ads fill,after=0.5", 20, 1000, nullptr, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.numberLv << " with " << c.money << " " << c.ads);
        // The profile is cleared before SetProgress, because SetProgress writes into it.
        fs::remove_all(profile);
        SetProgress(1, c.money, c.numberLv);
        std::string script = "1.5 press AcceptContinueBtn\n1.6 release\n";
        if (c.press) script += Press(2.0, "NumberBtn");
        json end = Sim(script, 3.5, c.ads);
        EXPECT_EQ(end["progress"]["curNumberLv"], c.wantLv);
        EXPECT_EQ(end["progress"]["money"], c.wantMoney);
        const json& up = end["gameView"]["upgrade"];
        EXPECT_EQ(up["number"], std::to_string(c.wantLv));
        EXPECT_EQ(up["price"], c.price);
        // Affordability means something only when a price is shown; in the video and maximum rows
        // the table's value is not checked.
        if (!c.price.is_null()) {
            EXPECT_EQ(up["affordable"], c.affordable);
        }
        EXPECT_EQ(up["video"], c.video);
        EXPECT_EQ(up["max"], c.max);
    }
}

TEST_F(Screens, ThePrivacyNoticeShowsOncePerInstallationAndAgainAfterAKillBeforeAccepting) {
    // This run shows the notice but never accepts it, and the next is killed at 1.8 s. The third
    // can therefore press the notice's controls only if neither run counted as acceptance.
    json first = Sim("", 2);
    EXPECT_TRUE(HasPanel(first, "NoticeObj"));
    Sim("1.8 kill\n", 3, "", "win", 137);
    // Both links are opened before the notice is accepted, since accepting closes it. The log
    // checks below read this run's log, so they must stay ahead of the next Sim call.
    json again = Sim(Press(1.5, "PrivacyPolicyBtn") + Press(1.8, "TermsofServiceBtn") + Press(2.1, "AcceptContinueBtn"), 2.5);
    EXPECT_FALSE(HasPanel(again, "NoticeObj"));
    EXPECT_NE(log.find("OpenURL https://example.com/tallydash/privacy"), std::string::npos);
    EXPECT_NE(log.find("OpenURL https://example.com/tallydash/terms"), std::string::npos);
    json later = Sim("", 2);
    EXPECT_FALSE(HasPanel(later, "NoticeObj")) << "accepted once: never again";
    std::string out;
    RunCommand("prefs get KQ_ios --profile " + profile, &out);
    EXPECT_NE(out.find("1"), std::string::npos);
}

TEST_F(Screens, TheNoNetworkOverlayCanBeClosedAndHidesWhenTheNetworkReturns) {
    // The network is off from time 0, so the overlay is already up at 1.5. The notice is accepted
    // first, and the close control is named with its parent.
    json shown = Sim("0 network offline\n1.5 state offline.json\n" + Press(2.0, "AcceptContinueBtn") +
                         Press(2.4, "WaiteViewObj/CloseBtn"),
                     3);
    EXPECT_TRUE(HasPanel(State("offline.json"), "WaiteViewObj"));
    EXPECT_NE(log.find("断网了。。。。。"), std::string::npos);
    EXPECT_FALSE(HasPanel(shown, "WaiteViewObj")) << "closed by its control";

    // The notice was accepted in the run above on the same profile, so no press is needed here.
    // Nothing closes the overlay by hand, so only the returning network can hide it.
    json back = Sim("0 network offline\n1.5 state offline.json\n2.0 network online\n", 2.5);
    EXPECT_TRUE(HasPanel(State("offline.json"), "WaiteViewObj"));
    EXPECT_FALSE(HasPanel(back, "WaiteViewObj")) << "hidden once the network is back";
}

TEST_F(Screens, TheShopShowsObtainedSkinsAndChoosingOneDressesThePlayer) {
    json fresh = Sim(std::string("1.5 press AcceptContinueBtn\n1.6 release\n") + Press(2.0, "ShopBtn"), 2.5);
    const json& shop = fresh["gameView"]["shop"];
    EXPECT_TRUE(shop["open"]);
    ASSERT_EQ(shop["cells"].size(), 9u);
    for (auto& cell : shop["cells"]) {
        bool zero = cell["id"] == 0;
        // On a fresh profile only skin 0 is obtained, so cell 0 alone has an icon and the check
        // mark.
        EXPECT_EQ(cell["icon"].is_null(), !zero) << cell.dump();
        EXPECT_EQ(cell["check"], zero) << cell.dump();
    }

    // Marks skin 3 as obtained between two runs, so the next session has to read it from the saved
    // preference.
    SetPref("tie_number_car", "0_0_1;0_1_0;0_2_0;0_3_1;0_4_0;0_5_0;0_6_0;0_7_0;0_8_0;");
    // The dumps at 1.8 and 2.3 fall before and after the press on Cell3 at 2.0, showing the check
    // mark move from cell 0 to cell 3. The shop is closed at 2.5 so that the end state shows it
    // shut.
    json chosen = Sim(Press(1.5, "ShopBtn") + "1.8 state open.json\n" + Press(2.0, "Cell3") + "2.3 state chosen.json\n" +
                          Press(2.5, "CloseShopBtn"),
                      3);
    json open = State("open.json");
    EXPECT_EQ(open["gameView"]["shop"]["cells"][3]["icon"], "Bundles/Image/3");
    EXPECT_TRUE(open["gameView"]["shop"]["cells"][0]["check"]);
    json after = State("chosen.json");
    EXPECT_TRUE(after["gameView"]["shop"]["cells"][3]["check"]);
    EXPECT_FALSE(after["gameView"]["shop"]["cells"][0]["check"]);
    EXPECT_EQ(chosen["progress"]["curPreId"], 3);
    EXPECT_FALSE(chosen["gameView"]["shop"]["open"]);
}

TEST_F(Screens, LosingShowsTheRightFaceAndRestartCarriesTheBossCount) {
    // The loss is dumped at 22.0, before the restart at 22.5, and the end state at 23.5 shows the
    // home screen again.
    json war = Sim(std::string(kAcceptAndStart) + "22.0 state lost.json\n" + Press(22.5, "restartBtn"), 23.5,
                   "--ads fill,after=0.5", "lose");
    json lost = State("lost.json");
    EXPECT_TRUE(HasPanel(lost, "ResultInfo_Failed"));
    EXPECT_EQ(lost["gameView"]["failFace"], "soClosed");
    EXPECT_TRUE(HasPanel(war, "MainInfo"));
    EXPECT_EQ(war["progress"]["_showLv"], 1) << "a loss does not advance the level";
    auto events = Progression();
    // Restart only returns to the home screen. No second run begins, so there is one Start and one
    // Fail.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].name, "Fail");
    EXPECT_EQ(events[1].text3.value_or(""), "1");

    fs::remove_all(profile);
    // This road is lost while still running, so the panel is up by 12 s, well before the 19 s a
    // full level takes. The different face tells the two kinds of loss apart.
    Sim(std::string(kAcceptAndStart) + "12.0 state road.json\n", 12.5, "--ads fill,after=0.5", "faild");
    json road = State("road.json");
    EXPECT_TRUE(HasPanel(road, "ResultInfo_Failed"));
    EXPECT_EQ(road["gameView"]["failFace"], "faild");
}

TEST_F(Screens, WithoutARoadTheStartControlLeavesTheHomeScreenUp) {
    json state = Sim(kAcceptAndStart, 3, "--ads fill,after=0.5", "noroad");
    EXPECT_EQ(state["gameType"], "GameReday");
    EXPECT_TRUE(HasPanel(state, "MainInfo"));
    EXPECT_FALSE(HasPanel(state, "GameIngObj")) << "the run HUD shows only for a run that started";
}

TEST_F(Screens, AMissingChildPathIsOneErrorAndTheScreenStillPlays) {
    // The packaged layout without the upgrade button's max mark.
    std::string layout = ReadAll(fs::path(TD_SOURCE_ASSET_ROOT) / "UI/Canvas.ui");
    // Both search texts must match the packaged layout to the letter, spaces included. The part
    // removed runs from this line up to, but not including, the skin shop comment.
    size_t at = layout.find("        object Max inactive\n");
    ASSERT_NE(at, std::string::npos);
    size_t end = layout.find("      # Skin shop", at);
    layout.erase(at, end - at);
    fs::create_directories(dir / "layout/UI");
    std::ofstream(dir / "layout/UI/Canvas.ui") << layout;

    // A second --assets adds the edited layout on top of the fixture's roads, so both are in use.
    json state = Sim(kAcceptAndStart, 4, "--ads fill,after=0.5 --assets " + (dir / "layout").string());
    EXPECT_EQ(state["gameType"], "GameIng") << "the start control still starts the run";
    size_t first = log.find("'Max' under NumberBtn");
    ASSERT_NE(first, std::string::npos) << log;
    // Searching again from just after the first match proves that the message is not repeated.
    EXPECT_EQ(log.find("'Max' under NumberBtn", first + 1), std::string::npos) << "one error line";
}

TEST_F(Screens, AnUnreadableSkinIconIsLoggedOnceAndTheShopStillOpens) {
    fs::create_directories(dir / "art/Bundles/Image");
    std::ofstream(dir / "art/Bundles/Image/0.png") << "not a picture";
    // The shop is opened twice, because a second opening is what would repeat the message if it
    // were logged on each use of the icon.
    std::string script = "1.5 press AcceptContinueBtn\n1.6 release\n" + Press(2.0, "ShopBtn") + Press(2.4, "CloseShopBtn") +
                         Press(2.8, "ShopBtn");
    json state = Sim(script, 3.2, "--ads fill,after=0.5 --assets " + (dir / "art").string());
    EXPECT_TRUE(state["gameView"]["shop"]["open"]);
    EXPECT_TRUE(state["gameView"]["shop"]["cells"][0]["check"]);
    size_t first = log.find("no icon Bundles/Image/0");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("no icon Bundles/Image/0", first + 1), std::string::npos) << "logged once";
}

TEST_F(Screens, ProgressAndSkinValuesOutOfRangeAreDefaultedAndTheRestKept) {
    // Skin 12 and money -5 are out of range and fall back to 0, while levels 3 and 4 in the same
    // record must survive. One bad value must not throw away the rest.
    SetPref("TallyDash_SAVE_DATA", R"({"curPreId":12,"curNumberLv":3,"_showLv":4,"money":-5,"level":4})");
    // Skin 1 has the unknown state 7 and skin 9 does not exist, but skin 2 is validly obtained and
    // must keep its icon.
    SetPref("tie_number_car", "0_0_1;0_1_7;0_2_1;0_3_0;0_4_0;0_5_0;0_6_0;0_7_0;0_8_0;0_9_1");
    json state = Sim("1.5 press AcceptContinueBtn\n1.6 release\n" + Press(2.0, "ShopBtn"), 2.5);
    EXPECT_EQ(state["progress"]["money"], 0);
    EXPECT_EQ(state["progress"]["curPreId"], 0);
    EXPECT_EQ(state["progress"]["curNumberLv"], 3);
    EXPECT_EQ(state["progress"]["_showLv"], 4);
    EXPECT_EQ(state["gameView"]["nextSkin"], 1) << "state 7 reads as not obtained";
    const json& cells = state["gameView"]["shop"]["cells"];
    EXPECT_FALSE(cells[2]["icon"].is_null());
    EXPECT_TRUE(cells[1]["icon"].is_null());
    EXPECT_NE(log.find("money -5 is out of range"), std::string::npos);
    EXPECT_NE(log.find("skin 9, which does not exist"), std::string::npos);
    EXPECT_NE(log.find("state 7 for skin 1"), std::string::npos);
}
