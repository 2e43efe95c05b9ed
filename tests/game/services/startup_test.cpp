// The start-up of the outside services as the start-up task runs it, with the local ad network
// getting ready after a delay: creation order, the frame the SDK key is handed over, the order
// the ad wrappers come up in, and what happens without a usable settings record.
#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "game/frame/init.h"
#include "game/services/ad_mediation_helper.h"
#include "game/services/analytics_helper.h"
#include "game/services/attribution_helper.h"
#include "game/services/banner_ad.h"
#include "game/services/interstitial_ad.h"
#include "game/services/mrec_ad.h"
#include "game/services/rewarded_video_ad.h"
#include "game/services/social_sdk_helper.h"
#include "services_fixture.h"

namespace td::test {
namespace {

class StartupTest : public ServicesTest {
  protected:
    StartupTest() {
        world->SetSceneBuilder([](World&, const std::string&) { return true; });
        SetPolicy(AdFillMode::Fill, AdSettle::Manual, /*initDelay=*/2.0, /*fillTime=*/0.5);
    }
    std::vector<std::string> RootNames() const {
        std::vector<std::string> names;
        for (auto& r : world->roots()) names.push_back(r->name());
        return names;
    }
    std::string SdkState() { return net().State()["sdk"].get<std::string>(); }
    static std::vector<std::string> Subsequence(const std::vector<std::string>& all,
                                                const std::vector<std::string>& want) {
        std::vector<std::string> out;
        for (auto& n : all)
            if (std::find(want.begin(), want.end(), n) != want.end()) out.push_back(n);
        return out;
    }
};

TEST_F(StartupTest, ServicesComeUpInOrderAndTheAdsAfterTheSdkIsReady) {
    Init::Instance();
    // Until the task's first wait is over nothing of the services exists.
    std::string sdkInHelperFrame;
    while (!AdMediationHelper::Existing()) {
        EXPECT_EQ(AnalyticsHelper::Existing(), nullptr);
        Frame();
        ASSERT_LT(Time::time(), 1.0f) << "the start-up task never made the ad mediation helper";
    }
    sdkInHelperFrame = SdkState();
    EXPECT_GE(Time::time(), 0.5f);
    EXPECT_EQ(Time::targetFrameRate(), 60);
    EXPECT_EQ(Subsequence(RootNames(),
                          {"AnalyticsHelper", "AttributionHelper", "SocialSdkHelper", "AdMediationHelper"}),
              (std::vector<std::string>{"AnalyticsHelper", "AttributionHelper", "SocialSdkHelper",
                                        "AdMediationHelper"}));
    EXPECT_TRUE(local().analytics.IsInitialized());  // not an iPhone: at creation
    EXPECT_TRUE(local().social.IsInitialized());
    // The key is handed over on the helper's first frame, not in the frame that made it.
    EXPECT_EQ(sdkInHelperFrame, "not-started");
    Frame();
    EXPECT_EQ(SdkState(), "initialising");
    EXPECT_TRUE(local().attribution.IsStarted());

    // While the SDK initialises no wrapper exists (a request before then: fullscreen_ads_test).
    const double readyAt = Time::timeAsDouble() + 2.0;
    std::vector<bool> answers;
    RunFor(1.0);  // the scene load of the start-up task happens meanwhile; the services survive it
    EXPECT_NE(AnalyticsHelper::Existing(), nullptr);
    EXPECT_NE(AdMediationHelper::Existing(), nullptr);
    EXPECT_EQ(BannerAD::Existing(), nullptr);
    EXPECT_FALSE(log->Contains("SDK 初始化完成"));
    EXPECT_TRUE(Events("ad").empty());

    while (Time::timeAsDouble() < readyAt + 0.05) Frame();
    EXPECT_TRUE(log->Contains("Mediation SDK 初始化完成 开始初始化广告"));
    EXPECT_EQ(Subsequence(RootNames(), {"BannerAD", "InterstitialAD", "RewardedVideoAD", "MrecAD"}),
              (std::vector<std::string>{"BannerAD", "InterstitialAD", "RewardedVideoAD", "MrecAD"}));
    // The interstitial asks for its first ad before the rewarded one; both fill after the fill time.
    EXPECT_EQ(AdEvents(), (std::vector<std::string>{"Request Interstitial 1", "Request RewardedVideo 1"}));
    RunFor(0.6);
    EXPECT_EQ(AdEvents(), (std::vector<std::string>{"Request Interstitial 1", "Request RewardedVideo 1",
                                                    "Loaded Interstitial 1", "Loaded RewardedVideo 1"}));
    RewardedVideoAD::Instance()->Show([&](bool ok) { answers.push_back(ok); });
    EXPECT_NE(net().AdOnScreen(), nullptr);
    EXPECT_TRUE(net().CompleteAdOnScreen());
    RunFor(0.1);
    EXPECT_EQ(answers, (std::vector<bool>{true}));
}

TEST_F(StartupTest, KeysAndTokensAreNeverLoggedNorStored) {
    ASSERT_TRUE(local().store.Open(EventStore::FileIn(dir.string())));
    Init::Instance();
    RunFor(4.0);
    RewardedVideoAD::Instance()->Show([](bool) {});
    net().CompleteAdOnScreen();
    BannerAD::Instance()->Show();
    RunFor(1.0);
    ASSERT_TRUE(log->Contains("SDK 初始化完成"));
    local().store.Close();
    std::string raw;
    for (const char* suffix : {"", "-wal"}) {
        std::ifstream in(EventStore::FileIn(dir.string()) + suffix, std::ios::binary);
        raw += std::string(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_FALSE(raw.empty());
    for (const char* secret : {kSdkKey, kAppToken, kGameKey, kSecretKey}) {
        for (auto& r : log->records) EXPECT_EQ(r.text.find(secret), std::string::npos) << r.text;
        EXPECT_EQ(raw.find(secret), std::string::npos) << secret;
    }
}

TEST_F(StartupTest, WithoutTheSettingsRecordTheGamePlaysOnWithoutAds) {
    // Neither the overlay nor the packaged assets have the record.
    RemoveProject();
    AssetDatabase::SetRoot((dir / "no-packaged-assets").string());
    Init::Instance();
    RunFor(5.0);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "\"Project\" is missing"));
    EXPECT_FALSE(log->Contains("SDK 初始化完成"));
    EXPECT_TRUE(local().attribution.IsStarted());
    EXPECT_FALSE(local().attribution.hadAppToken());
    std::vector<bool> answers;
    RewardedVideoAD::Instance()->Show([&](bool ok) { answers.push_back(ok); });
    InterstitialAD::Instance()->Show([&](bool ok) { answers.push_back(ok); });
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
    EXPECT_TRUE(log->Contains("激励视频还未准备就绪"));
    EXPECT_TRUE(log->Contains("插屏广告还未准备就绪"));
    // Logged once, however often the record is read.
    EXPECT_EQ(log->Count("\"Project\" is missing"), 1u);
}

TEST_F(StartupTest, AMalformedKeyLeavesTheSdkUnstartedAndNamesTheField) {
    Json record = TestProjectRecord();
    record["AdMediationSettings"]["MediationSdkKey"] = 42;
    WriteProject(record);
    Init::Instance();
    RunFor(5.0);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "AdMediationSettings.MediationSdkKey must be a text"));
    EXPECT_FALSE(log->Contains("SDK 初始化完成"));
    EXPECT_TRUE(local().attribution.hadAppToken());  // the rest of the record still serves
}

TEST_F(StartupTest, TheRecordMayChooseTheLocalNetworksPolicyUnlessTheCommandLineDid) {
    Json record = TestProjectRecord();
    record["LocalAdNetwork"] = {{"mode", "nofill"}, {"initDelay", 0.25}};
    WriteProject(record);
    AdMediationHelper::Instance();
    Frame();
    EXPECT_EQ(net().policy().mode, AdFillMode::NoFill);
    EXPECT_EQ(net().policy().initDelay, 0.25);
}

TEST_F(StartupTest, TheCommandLinePolicyWinsOverTheRecord) {
    Json record = TestProjectRecord();
    record["LocalAdNetwork"] = {{"mode", "nofill"}};
    WriteProject(record);
    std::string error;
    ASSERT_TRUE(OutsideServices::SetAdPolicyFromArg("fail-show,init=0.5", error)) << error;
    AdMediationHelper::Instance();
    Frame();
    EXPECT_EQ(net().policy().mode, AdFillMode::FailShow);
    EXPECT_EQ(net().policy().initDelay, 0.5);
}

}  // namespace
}  // namespace td::test
