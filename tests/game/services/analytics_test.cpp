// The analytics, attribution and social wrappers: the exact events they send, their log lines
// and the platform paths of the tracking question.
#include <gtest/gtest.h>

#include "game/services/analytics_helper.h"
#include "game/services/attribution_helper.h"
#include "game/services/social_sdk_helper.h"
#include "services_fixture.h"

namespace td::test {
namespace {

using AdState = AnalyticsHelper::AdState;

// Pairs one wrapper call with the single record it must produce. The text and score fields are
// compared as optionals, so std::nullopt is a demand that the field is absent, not a wildcard: an
// empty string or a 0 in its place fails the case.
struct ProgressionCase {
    const char* name;
    std::function<void(AnalyticsHelper&)> call;
    const char* status;
    std::optional<std::string> text1, text2, text3;
    std::optional<int64_t> score;
};
// GoogleTest finds this overload through the argument's namespace and prints the case name when a
// case fails, instead of dumping the bytes of the struct.
void PrintTo(const ProgressionCase& c, std::ostream* os) {
    *os << c.name;
}

// The level travels in a different field per status. LogLevelStart(7) puts 7 in the score and
// leaves text3 absent, LogLevelFinish(6, AdOk) puts "6" in text3 with a fixed score of 1, and
// LogLevelFail(7) puts "7" in text3 with no score. Code that reads the level back has to look at
// the status first.
const ProgressionCase kProgressionCases[] = {
    {"Start7", [](AnalyticsHelper& a) { a.LogLevelStart(7); }, "Start", "1", "2", std::nullopt, 7},
    {"Finish6AdOk", [](AnalyticsHelper& a) { a.LogLevelFinish(6, AdState::AdOk); }, "Complete", "1", "AdOk",
     "6", 1},
    {"Finish12AdNo", [](AnalyticsHelper& a) { a.LogLevelFinish(12, AdState::AdNo); }, "Complete", "1", "AdNo",
     "12", 1},
    {"Fail7", [](AnalyticsHelper& a) { a.LogLevelFail(7); }, "Fail", "1", "2", "7", std::nullopt},
};

class Progression : public ServicesTest, public ::testing::WithParamInterface<ProgressionCase> {};

TEST_P(Progression, SendsTheTextsAndScore) {
    const ProgressionCase& c = GetParam();
    c.call(*AnalyticsHelper::Instance());
    auto events = Events("progression");
    // Has to be an ASSERT: with no event recorded, the indexing below would read past the end of
    // the vector.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, c.status);
    EXPECT_EQ(events[0].text1, c.text1);
    EXPECT_EQ(events[0].text2, c.text2);
    EXPECT_EQ(events[0].text3, c.text3);
    EXPECT_EQ(events[0].score, c.score);
}

INSTANTIATE_TEST_SUITE_P(Cases, Progression, ::testing::ValuesIn(kProgressionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The record does not follow the argument order: the action becomes the name, the type goes to
// text1, and the first two arguments land in text2 and text3. The log line does keep the argument
// order, and its uneven spacing (two spaces, one, two) is compared exactly.
TEST_F(ServicesTest, LogAdSendsTheEventAndLogsTheFourValues) {
    AnalyticsHelper::Instance()->LogAd("Mediation", "3", AnalyticsAdType::Interstitial,
                                       AnalyticsAdAction::Show);
    auto events = Events("ad");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "Show");
    EXPECT_EQ(events[0].text1, "Interstitial");
    EXPECT_EQ(events[0].text2, "Mediation");
    EXPECT_EQ(events[0].text3, "3");
    ASSERT_FALSE(log->records.empty());
    EXPECT_EQ(log->records.back().text, "Mediation  3 Interstitial  Show");
}

TEST_F(ServicesTest, LogAnalyticsErrorSendsTheMessageWithItsSeverity) {
    AnalyticsHelper::Instance()->LogAnalyticsError("boom", ErrorSeverity::Error);
    auto events = Events("error");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "Error");
    EXPECT_EQ(events[0].text1, "boom");
    // The log line is the message, a space and the severity's name, and it must be the last line
    // written.
    EXPECT_EQ(log->records.back().text, "boom Error");
}

struct PlatformCase {
    const char* name;
    RuntimePlatform platform;
    TrackingAuthorizationStatus answer;
    // Also decides the other two expectations: when false, one "tracking" event and the start log
    // line must appear; when true, neither may.
    bool initialisedAtCreation;
};
void PrintTo(const PlatformCase& c, std::ostream* os) {
    *os << c.name;
}

// The iPhone rows differ only in the answer and expect the same result, so a refusal or an
// undecided answer must start analytics just as consent does. The answers in the Android and
// desktop rows have no effect, as no tracking question is recorded there.
const PlatformCase kPlatformCases[] = {
    {"Android", RuntimePlatform::Android, TrackingAuthorizationStatus::Authorized, true},
    {"Desktop", RuntimePlatform::LinuxPlayer, TrackingAuthorizationStatus::Denied, true},
    {"IPhoneAuthorized", RuntimePlatform::IPhonePlayer, TrackingAuthorizationStatus::Authorized, false},
    {"IPhoneDenied", RuntimePlatform::IPhonePlayer, TrackingAuthorizationStatus::Denied, false},
    {"IPhoneRestricted", RuntimePlatform::IPhonePlayer, TrackingAuthorizationStatus::Restricted, false},
    {"IPhoneNotDetermined", RuntimePlatform::IPhonePlayer, TrackingAuthorizationStatus::NotDetermined, false},
};

class AnalyticsStart : public ServicesTest, public ::testing::WithParamInterface<PlatformCase> {};

TEST_P(AnalyticsStart, InitialisesAtOnceOrOnAnyTrackingAnswer) {
    const PlatformCase& c = GetParam();
    // Platform and answer are set before the first Instance() call, because the check right after
    // that call already depends on which path was taken.
    Application::SetPlatform(c.platform);
    local().analytics.SetTrackingAnswer(c.answer);
    AnalyticsHelper::Instance();
    // Checked before any frame runs. After Frame() both paths are initialised and could no longer
    // be told apart here.
    EXPECT_EQ(local().analytics.IsInitialized(), c.initialisedAtCreation);
    Frame();
    EXPECT_TRUE(local().analytics.IsInitialized());
    // Only the tracking path logs the start.
    EXPECT_EQ(log->Contains("开始初始化 LocalAnalytics"), !c.initialisedAtCreation);
    EXPECT_EQ(Events("tracking").size(), c.initialisedAtCreation ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, AnalyticsStart, ::testing::ValuesIn(kPlatformCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServicesTest, AttributionStartsOnItsFirstFrameWithTheProjectToken) {
    local().attribution.SetTrackingAnswer(TrackingAuthorizationStatus::Denied);
    AttributionHelper::Instance();
    // Creating the helper must not start the SDK; that waits for the first frame.
    EXPECT_FALSE(local().attribution.IsStarted());
    Frame();  // Start: configured and started; the tracking answer comes with the next pump
    EXPECT_TRUE(local().attribution.IsStarted());
    EXPECT_TRUE(local().attribution.hadAppToken());
    EXPECT_EQ(local().attribution.environment(), AttributionEnvironment::Production);
    EXPECT_EQ(local().attribution.logLevel(), AttributionLogLevel::Verbose);
    EXPECT_TRUE(local().attribution.sendInBackground());
    EXPECT_TRUE(log->Contains("初始化 LocalAttribution"));
    EXPECT_FALSE(log->Contains("requestTrackingAuthorization CallBack"));
    Frame();
    // The answer set to Denied above shows up in the log as the number 2, one frame after the
    // start.
    EXPECT_TRUE(log->Contains("requestTrackingAuthorization CallBack : 2"));
}

// The source constant is the event's name and the placement its text1, which is where the revenue
// summary of the event store gets its placement from.
TEST_F(ServicesTest, AdRevenueGoesToAttributionWithThePlacement) {
    AttributionHelper::ReportAdRevenue("rewarded");
    auto events = Events("ad_revenue");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, kAdRevenueSourceMediation);
    EXPECT_EQ(events[0].text1, "rewarded");
}

// No frame is run, so the initialisation has to happen inside Instance() itself.
TEST_F(ServicesTest, SocialSdkIsInitialisedAtCreation) {
    SocialSdkHelper::Instance();
    EXPECT_TRUE(local().social.IsInitialized());
}

}  // namespace
}  // namespace td::test
