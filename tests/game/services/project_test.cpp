// Reading the project settings record: every block and field, and what a broken record gives.
#include <gtest/gtest.h>

#include "services_fixture.h"

namespace td::test {
namespace {

TEST_F(ServicesTest, TheRecordIsReadFieldByField) {
    const Project p = Project::Instance();
    EXPECT_EQ(p.Setting.GameName, "TallyTest");
    EXPECT_EQ(p.Setting.AttributionAppToken, kAppToken);
    EXPECT_EQ(p.Setting.AnalyticsSecretKey, kSecretKey);
    EXPECT_EQ(p.AdMediationSettings.MediationSdkKey, kSdkKey);
    EXPECT_EQ(p.AdMediationSettings.RewardedAdUnitId, kRewardedUnit);
    EXPECT_EQ(p.AdMediationSettings.InterstitialAdUnitId, kInterstitialUnit);
    EXPECT_EQ(p.AdMediationSettings.BannerAdUnitId, kBannerUnit);
    EXPECT_EQ(p.AdMediationSettings.MRecAdUnitId, kMRecUnit);
    EXPECT_EQ(p.AdMediationSettings.ConsentFlowPrivacyPolicyUrl, "https://example.com/p");
    // A good record must also be read without an error that mentions it.
    EXPECT_FALSE(log->Contains(LogLevel::Error, "Project"));
}

TEST_F(ServicesTest, ThePackagedRecordIsComplete) {
    // Without the overlay the lookup reaches the packaged assets under the source root, so this
    // checks the real record and not the one the fixture wrote.
    AssetDatabase::ClearOverlays();
    std::vector<std::string> problems;
    Project::FromJson(Project::LoadRaw(), problems);
    EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems[0]);
}

struct BrokenCase {
    const char* name;
    // Edits a good record in place. The problems beside it are the complete expected list, so an
    // extra message fails the case as much as a lacking one.
    std::function<void(Json&)> breakIt;
    std::vector<std::string> problems;
};
void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.name;
}

// Each row breaks one thing and expects one message. A missing block is reported once as a block:
// erasing "Setting" gives "Setting is missing", with no further line for each field inside it.
const BrokenCase kBrokenCases[] = {
    {"MissingBlock", [](Json& j) { j.erase("Setting"); }, {"Setting is missing"}},
    {"BlockNotAnObject",
     [](Json& j) { j["AdMediationSettings"] = "x"; },
     {"AdMediationSettings must be an object"}},
    {"MissingField", [](Json& j) { j["Setting"].erase("GameName"); }, {"Setting.GameName is missing"}},
    {"TextAsNumber",
     [](Json& j) { j["AdMediationSettings"]["RewardedAdUnitId"] = 3; },
     {"AdMediationSettings.RewardedAdUnitId must be a text"}},
    {"SwitchAsText",
     [](Json& j) { j["AdMediationSettings"]["ConsentFlowEnabled"] = "yes"; },
     {"AdMediationSettings.ConsentFlowEnabled must be true or false"}},
    {"NotAnObject", [](Json& j) { j = Json::array(); }, {"the record must be a JSON object"}},
};

class BrokenRecord : public ServicesTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenRecord, NamesEveryProblemAndKeepsTheRest) {
    Json record = TestProjectRecord();
    GetParam().breakIt(record);
    std::vector<std::string> problems;
    const Project p = Project::FromJson(record, problems);
    EXPECT_EQ(problems, GetParam().problems);
    // The token can only be expected where the damage left it. MissingBlock removes its block and
    // NotAnObject turns the record into an array, so the check runs for the other four rows. The
    // object test comes first because the later lookups by name need an object.
    if (record.is_object() && record.contains("Setting") &&
        record["Setting"].contains("AttributionAppToken")) {
        EXPECT_EQ(p.Setting.AttributionAppToken, kAppToken);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenRecord, ::testing::ValuesIn(kBrokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServicesTest, AnUnreadableRecordIsAnErrorNamingIt) {
    // Overwrites the record the fixture wrote at the same overlay path. The key must then come
    // back empty, with the log error naming the record.
    WriteText(dir / "assets" / "Project.asset", "{ not json");
    const Project p = Project::Instance();
    EXPECT_TRUE(p.AdMediationSettings.MediationSdkKey.empty());
    EXPECT_TRUE(log->Contains(LogLevel::Error, "\"Project\" cannot be read"));
}

}  // namespace
}  // namespace td::test
