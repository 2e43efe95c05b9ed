// Saved progress: the progress record, the application record, the skin-progress string, the
// string helpers, and what happens to stored texts that cannot be read.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "data_fixture.h"
#include "engine/core/log.h"
#include "engine/core/platform_info.h"
#include "game/data/advertising_id.h"
#include "game/data/skin_progress.h"
#include "game/data/user.h"
#include "game/data/utility.h"

namespace td::test {
namespace {

// The backup slots read further down are this key with "_backup" or "_backup_2" appended, so a
// changed key moves all three.
const std::string kSaveKey = "TallyDash_SAVE_DATA";

// Trailing line ends are cut because the tests compare the text byte for byte with what is in the
// store. A file that cannot be opened gives an empty text instead of a failure, so only the
// caller's own value checks notice it.
std::string ReadFixture(const std::string& relative) {
    std::ifstream in(DataFixture(relative));
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

using SavedProgress = DataTest;

TEST_F(SavedProgress, FirstStartHasFreshRecords) {
    // The capture starts before the first Instance() call because the records are loaded there,
    // and errors logged while loading must be seen.
    ScopedLogCapture log;
    User* user = User::Instance();
    EXPECT_EQ(user->key(), kSaveKey);
    const GameData& d = user->Data();
    EXPECT_EQ(d.curPreId, 0);
    EXPECT_EQ(d.curNumberLv, 1);
    EXPECT_EQ(d._showLv, 1);
    EXPECT_EQ(d.money, 0);
    EXPECT_EQ(d.level, 1);
    EXPECT_EQ(AppData::Instance()._Lv, 1);
    EXPECT_EQ(AppData::Instance().ChooseList, std::vector<int32_t>(7, 0));
    EXPECT_EQ(SkinProgress::Read(), SkinProgress::Parse(SkinProgress::kDefault));
    EXPECT_TRUE(SkinProgress::IsObtained(SkinProgress::Read(), 0));
    // Skin 0 is obtained from the start, so the first one still to be won is 1.
    EXPECT_EQ(SkinProgress::NextSkin(), 1);
    EXPECT_FALSE(PlayerPrefs::HasKey(kSaveKey));  // nothing is written by reading
    EXPECT_FALSE(log->Contains(LogLevel::Error, ""));
}

TEST_F(SavedProgress, RecordsAreWrittenInFieldOrderAndSurviveARestart) {
    User* user = User::Instance();
    user->Data().money = 250;
    user->Data()._showLv = 12;
    user->Data().level = 12;
    user->save();
    // The whole text is compared, so a member that is renamed, moved or added fails here even if
    // it would still load.
    EXPECT_EQ(PlayerPrefs::GetString(kSaveKey),
              R"({"curPreId":0,"curNumberLv":1,"_showLv":12,"money":250,"level":12})");

    AppData::Instance()._Lv = 33;
    AppData::Instance().SaveData();
    // _showLv is 1 here although 12 was just saved in the progress record: the two records hold
    // separate fields of the same name.
    EXPECT_EQ(
        PlayerPrefs::GetString("AppData"),
        R"({"_Lv":33,"_showLv":1,"isSound":true,"isShock":true,"_HeartNum":0,"_DiamondNum":0,"isAD":true,)"
        R"("_SceneID":1,"Seconds_Show":3600,"Seconds_Hide":900,"OfflineTimes":0,"offlineStr":"",)"
        R"("ChooseList":[0,0,0,0,0,0,0],"AllItems":[]})");

    // The store is closed and opened again, so the values below must come from the file and not
    // from objects still in memory.
    Restart();
    EXPECT_EQ(User::Instance()->Data().money, 250);
    EXPECT_EQ(User::Instance()->Data()._showLv, 12);
    EXPECT_EQ(AppData::Instance()._Lv, 33);
}

TEST_F(SavedProgress, EarlySaveFilesStillLoad) {
    // Both texts go into the store before the first access to either record, since a record
    // already loaded would not pick them up.
    PlayerPrefs::SetString(kSaveKey, ReadFixture("saves/progress_v1.json"));
    PlayerPrefs::SetString("AppData", ReadFixture("saves/appdata_v1.json"));
    ScopedLogCapture log;
    // The order is curPreId, curNumberLv, _showLv, money, level, the same as in the stored text.
    GameData expected{3, 7, 42, 1250, 42};
    EXPECT_EQ(User::Instance()->Data(), expected);
    EXPECT_EQ(AppData::Instance()._Lv, 41);
    EXPECT_FALSE(log->Contains(LogLevel::Error, ""));
    // Writing it back gives the same text.
    User::Instance()->save();
    EXPECT_EQ(PlayerPrefs::GetString(kSaveKey), ReadFixture("saves/progress_v1.json"));
}

// Damage is handled member by member: what can be read is kept and the rest takes its default. For
// example, a text with only curPreId 2 and money 90 loads as {2, 1, 1, 90, 1}. A text that is no
// JSON object at all gives a fresh record. In each case the original text is copied to the backup
// slot before the game can save over it.
TEST_F(SavedProgress, UnreadableProgressIsKeptAsABackup) {
    struct Case {
        const char* text;
        GameData expected;
        const char* problem;
    };
    // In the fifth case two members are bad, the quoted "4" and 6.5, and both fall back to their
    // defaults, 1 and 0. In the last one 9999999999 is above 2147483647, so money becomes 0 and is
    // not cut down to the largest value.
    const Case cases[] = {
        {"{not json", GameData{}, "not valid JSON"},
        {"[1, 2]", GameData{}, "not a JSON object"},
        {R"({"curPreId":2,"money":90})", GameData{2, 1, 1, 90, 1}, "missing member \"curNumberLv\""},
        {R"({"curPreId":1,"curNumberLv":4,"_showLv":5,"money":6,"level":5,"gems":3})",
         GameData{1, 4, 5, 6, 5}, "unknown member \"gems\""},
        {R"({"curPreId":1,"curNumberLv":"4","_showLv":5,"money":6.5,"level":5})", GameData{1, 1, 5, 0, 5},
         "member \"money\" is not a 32-bit integer"},
        {R"({"curPreId":1,"curNumberLv":4,"_showLv":5,"money":9999999999,"level":5})",
         GameData{1, 4, 5, 0, 5}, "member \"money\" is not a 32-bit integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The backup of the previous case has to go first, or this text would land in the second
        // slot and the check of "_backup" would fail.
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetString(kSaveKey, c.text);
        // Drops the record loaded for the previous case, so that the next Instance() reads the new
        // text.
        Restart();
        ScopedLogCapture log;
        EXPECT_EQ(User::Instance()->Data(), c.expected);
        EXPECT_TRUE(log->Contains(LogLevel::Error, kSaveKey));
        EXPECT_TRUE(log->Contains(LogLevel::Error, c.problem));
        EXPECT_EQ(PlayerPrefs::GetString(kSaveKey + "_backup"), c.text);
        EXPECT_EQ(PlayerPrefs::GetString(kSaveKey), c.text);  // untouched until the game saves
    }

    // The same damaged text read at the next start takes no second slot; a different one does,
    // and the first backup is never overwritten.
    Restart();
    (void)User::Instance();
    EXPECT_FALSE(PlayerPrefs::HasKey(kSaveKey + "_backup_2"));
    PlayerPrefs::SetString(kSaveKey, "garbage");
    Restart();
    (void)User::Instance();
    // The last case is the one still in the first slot, as nothing has been deleted since the loop
    // ended.
    EXPECT_EQ(PlayerPrefs::GetString(kSaveKey + "_backup"), cases[std::size(cases) - 1].text);
    EXPECT_EQ(PlayerPrefs::GetString(kSaveKey + "_backup_2"), "garbage");

    // Once saved, the record is whole again and nothing more is logged.
    User::Instance()->save();
    // The save replaced "garbage" with a valid record. The two backups stay in the store and must
    // not cause errors by themselves.
    Restart();
    ScopedLogCapture log;
    (void)User::Instance();
    EXPECT_FALSE(log->Contains(LogLevel::Error, ""));
}

TEST_F(SavedProgress, UnreadableApplicationRecordIsKeptAsABackup) {
    const std::string text =
        R"({"_Lv":17,"isSound":"yes","ChooseList":[1,"x"],"AllItems":[{"Type":2,"Money_price":1.5},4]})";
    PlayerPrefs::SetString("AppData", text);
    ScopedLogCapture log;
    AppData& app = AppData::Instance();
    EXPECT_EQ(app._Lv, 17);
    EXPECT_TRUE(app.isSound);
    // One bad entry drops the whole list to its seven zeros, the readable 1 included.
    EXPECT_EQ(app.ChooseList, std::vector<int32_t>(7, 0));
    // AllItems is more lenient than ChooseList: the 4 is no object and is left out, while the item
    // before it stays. The size is asserted because the next lines index the list.
    ASSERT_EQ(app.AllItems.size(), 1u);
    EXPECT_EQ(app.AllItems[0].Type, 2);
    EXPECT_EQ(app.AllItems[0].Money_price, 1.5f);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "存档[AppData]"));
    EXPECT_EQ(PlayerPrefs::GetString("AppData_backup"), text);

    // An empty text is a fresh record, not an error.
    PlayerPrefs::SetString("AppData", "");
    Restart();
    // A second capture is needed because the first one already holds the errors of the damaged
    // text.
    ScopedLogCapture quiet;
    EXPECT_EQ(AppData::Instance()._Lv, 1);
    EXPECT_FALSE(quiet->Contains(LogLevel::Error, ""));
}

// From 60 upwards the next layout is 1. It is not a remainder: 75 goes to 1, where wrapping by 60
// would give 16.
TEST_F(SavedProgress, LevelLayoutsCycleThroughSixty) {
    AppData& app = AppData::Instance();
    const std::pair<int32_t, int32_t> steps[] = {{1, 2}, {59, 60}, {60, 1}, {75, 1}};
    for (auto [from, to] : steps) {
        app._Lv = from;
        app.AdvanceLv();
        EXPECT_EQ(app._Lv, to) << "from " << from;
    }
}

TEST_F(SavedProgress, SkinProgressString) {
    // A final ";" or not, the entries read alike; short entries are skipped, bad numbers read as 0.
    EXPECT_EQ(SkinProgress::Parse("0_0_1;0_1_0"), SkinProgress::Parse("0_0_1;0_1_0;"));
    // An entry needs at least three fields, of which the second is the skin and the third its
    // state. "0_5" and the empty entry are skipped, the "x" reads as state 0, and in "7_2_1_9" the
    // leading 7 and the extra 9 are ignored, which leaves {2, 1}.
    EXPECT_EQ(SkinProgress::Parse("0_0_1;;0_4_x;0_5;7_2_1_9"),
              (std::vector<SkinState>{{0, 1}, {4, 0}, {2, 1}}));
    EXPECT_EQ(SkinProgress::NextSkin(SkinProgress::Parse("0_0_1;0_1_1;0_2_0;0_3_0")), 2);

    // Granting skin 1 writes every entry with a final ";" and saves the progress record with it.
    std::vector<SkinState> skins = SkinProgress::Read();
    // Index and skin number agree here because the default string lists the skins in order from 0.
    skins[1].state = 1;
    SkinProgress::Write(skins);
    EXPECT_EQ(PlayerPrefs::GetString(SkinProgress::kKey),
              "0_0_1;0_1_1;0_2_0;0_3_0;0_4_0;0_5_0;0_6_0;0_7_0;0_8_0;");
    EXPECT_TRUE(PlayerPrefs::HasKey(kSaveKey));
    EXPECT_EQ(SkinProgress::NextSkin(), 2);

    // With all nine obtained no skin is left, also after a restart.
    for (auto& s : skins) s.state = 1;
    SkinProgress::Write(skins);
    EXPECT_EQ(SkinProgress::NextSkin(), SkinProgress::kNoSkinLeft);
    Restart();
    // Nine is one past the last skin, 8, so the result must be checked before it is used as an
    // index.
    EXPECT_EQ(SkinProgress::NextSkin(), 9);
    EXPECT_EQ(SkinProgress::Read().size(), 9u);
}

TEST_F(SavedProgress, PreferenceStrings) {
    EXPECT_EQ(Utility::GetPrefString("absent", "dflt"), "dflt");
    Utility::SetPrefString("k", "");
    // A key that holds an empty text counts as present, so the default is not used.
    EXPECT_EQ(Utility::GetPrefString("k", "dflt"), "");
    Utility::SetPrefString("k", "v");
    Restart();  // flushed at once
    EXPECT_EQ(Utility::GetPrefString("k", "dflt"), "v");

    // A piece that is no number becomes 0 and keeps its place, so later pieces do not shift to
    // another position.
    EXPECT_EQ(Utility::StrToIntList("5__x", '_'), (std::vector<int32_t>{5, 0, 0}));
    EXPECT_TRUE(Utility::StrToIntList("", '_').empty());
    // A sign is accepted, but a leading space is not, and 2147483648, one above the 32-bit
    // maximum, gives 0 instead of being clamped.
    EXPECT_EQ(Utility::StrToIntList("-3_+4_2147483648_ 1_12", '_'), (std::vector<int32_t>{-3, 4, 0, 0, 12}));
    // Four separators give five pieces, the empty ones at both ends included. SkinProgress::Parse
    // differs here, as it gives no entry for a final ";".
    EXPECT_EQ(Utility::StrToStrList(";a;;b;", ';'), (std::vector<std::string>{"", "a", "", "b", ""}));
    EXPECT_TRUE(Utility::StrToStrList("", ';').empty());
}

TEST_F(SavedProgress, NetworkCheck) {
    const std::pair<NetworkReachability, bool> cases[] = {
        {NetworkReachability::NotReachable, false},
        {NetworkReachability::ReachableViaCarrierDataNetwork, true},
        {NetworkReachability::ReachableViaLocalAreaNetwork, true},
    };
    // The reachability is shared by the whole process, so it is read first and put back at the end
    // for the tests that follow.
    NetworkReachability before = Application::internetReachability();
    for (auto [reach, expected] : cases) {
        Application::SetInternetReachability(reach);
        EXPECT_EQ(Utility::CheckIsNetWork(), expected);
    }
    Application::SetInternetReachability(before);
}

class FakeAdvertisingIdClient : public IAdvertisingIdClient {
  public:
    // The test keeps its own pointer to the client and switches the mode after installing it, so
    // one object plays all four answers.
    enum class Mode { Id, Empty, NoInfo, Throws } mode = Mode::Id;
    std::optional<std::string> GetAdvertisingIdInfoId() override {
        switch (mode) {
            case Mode::Id:
                return "38400000-8cf0-11bd-b23e-10b96e40000d";
            case Mode::Empty:
                return "";
            case Mode::NoInfo:
                return std::nullopt;
            case Mode::Throws:
                throw std::runtime_error("bridge call failed");
        }
        // Reached only if mode holds a value outside the enumerators; it also gives every path a
        // return value.
        return std::nullopt;
    }
};

TEST_F(SavedProgress, AdvertisingId) {
    auto fake = std::make_shared<FakeAdvertisingIdClient>();
    auto previous = SetAdvertisingIdClient(fake);
    RuntimePlatform platform = Application::platform();

    Application::SetPlatform(RuntimePlatform::LinuxPlayer);
    // Other platforms give no value at all even though the client could answer, which callers can
    // tell from the "none" of a failed request on Android.
    EXPECT_EQ(Utility::GetAdvertisingID(), std::nullopt);

    Application::SetPlatform(RuntimePlatform::Android);
    EXPECT_EQ(Utility::GetAdvertisingID(), "38400000-8cf0-11bd-b23e-10b96e40000d");
    fake->mode = FakeAdvertisingIdClient::Mode::Empty;
    EXPECT_EQ(Utility::GetAdvertisingID(), "none");
    fake->mode = FakeAdvertisingIdClient::Mode::NoInfo;
    EXPECT_EQ(Utility::GetAdvertisingID(), "none");
    {
        ScopedLogCapture log;
        fake->mode = FakeAdvertisingIdClient::Mode::Throws;
        EXPECT_EQ(Utility::GetAdvertisingID(), "none");
        EXPECT_TRUE(log->Contains(LogLevel::Error, "bridge call failed"));
        SetAdvertisingIdClient(nullptr);
        EXPECT_EQ(Utility::GetAdvertisingID(), "none");
        // The two lines are the thrown exception and the call without a client; both happen inside
        // this capture.
        EXPECT_EQ(log->Count("GetAdvertisingID"), 2u);
    }

    Application::SetPlatform(platform);
    SetAdvertisingIdClient(previous);
}

}  // namespace
}  // namespace td::test
