// The full-screen wrappers against an SDK that behaves differently from the local network: one
// that answers inside the show call, and one that always has an ad ready, so a caller can ask
// for the next ad from inside its answer. No caller may be lost either way.
#include <gtest/gtest.h>

#include "game/services/interstitial_ad.h"
#include "game/services/rewarded_video_ad.h"
#include "services_fixture.h"

namespace td::test {
namespace {

AdInfo Info(const std::string& unit) {
    AdInfo info;
    info.adUnitId = unit;
    return info;
}

// Always ready; optionally raises the outcome of a show inside the show call.
class EagerAds : public AdMediationSdk {
  public:
    bool answerInsideShow = false;
    void SetSdkKey(const std::string&) override {}
    void InitializeSdk() override {}
    bool IsInitialized() const override { return true; }
    void LoadRewardedAd(const std::string&) override {}
    bool IsRewardedAdReady(const std::string&) const override { return true; }
    void ShowRewardedAd(const std::string& unit, const std::string&) override {
        if (answerInsideShow) Rewarded.OnAdReceivedRewardEvent.Invoke(unit, AdReward{}, Info(unit));
    }
    void LoadInterstitial(const std::string&) override {}
    bool IsInterstitialReady(const std::string&) const override { return true; }
    void ShowInterstitial(const std::string& unit, const std::string&) override {
        if (answerInsideShow) Interstitial.OnAdDisplayedEvent.Invoke(unit, Info(unit));
    }
    void CreateBanner(const std::string&, AdViewPosition) override {}
    void SetBannerBackgroundColor(const std::string&, AdColor) override {}
    void ShowBanner(const std::string&) override {}
    void HideBanner(const std::string&) override {}
    void DestroyBanner(const std::string&) override {}
    void CreateMRec(const std::string&, AdViewPosition) override {}
    void ShowMRec(const std::string&) override {}
    void HideMRec(const std::string&) override {}
    void DestroyMRec(const std::string&) override {}
};

class RobustnessTest : public ServicesTest {
  protected:
    RobustnessTest() { OutsideServices::UseAds(&ads); }
    ~RobustnessTest() override { OutsideServices::UseAds(nullptr); }
    EagerAds ads;
};

TEST_F(RobustnessTest, AnAnswerGivenInsideTheShowCallReachesTheCaller) {
    ads.answerInsideShow = true;
    RewardedVideoAD::Instance()->Init();
    InterstitialAD::Instance()->Init();
    std::vector<std::string> answers;
    RewardedVideoAD::Instance()->Show(
        [&](bool ok) { answers.push_back(std::string("rewarded:") + (ok ? "true" : "false")); });
    InterstitialAD::Instance()->Show(
        [&](bool ok) { answers.push_back(std::string("interstitial:") + (ok ? "true" : "false")); });
    EXPECT_EQ(answers, (std::vector<std::string>{"rewarded:true", "interstitial:true"}));
    EXPECT_FALSE(RewardedVideoAD::Instance()->hasPendingCallback());
    EXPECT_FALSE(InterstitialAD::Instance()->hasPendingCallback());
}

TEST_F(RobustnessTest, ACallerMayAskForTheNextAdFromInsideItsAnswer) {
    RewardedVideoAD::Instance()->Init();
    std::vector<std::string> answers;
    RewardedVideoAD::Instance()->Show([&](bool ok) {
        answers.push_back(std::string("A:") + (ok ? "true" : "false"));
        RewardedVideoAD::Instance()->Show(
            [&](bool again) { answers.push_back(std::string("B:") + (again ? "true" : "false")); });
    });
    ads.Rewarded.OnAdHiddenEvent.Invoke(kRewardedUnit, Info(kRewardedUnit));  // closed early
    EXPECT_TRUE(RewardedVideoAD::Instance()->hasPendingCallback());           // B waits for its ad
    ads.Rewarded.OnAdReceivedRewardEvent.Invoke(kRewardedUnit, AdReward{}, Info(kRewardedUnit));
    EXPECT_EQ(answers, (std::vector<std::string>{"A:false", "B:true"}));
}

TEST_F(RobustnessTest, AnSdkEventAfterTheWrapperIsGoneCallsNobody) {
    RewardedVideoAD::Instance()->Init();
    world.reset();  // the wrapper's object is destroyed with the scene
    world = std::make_unique<World>();
    ads.Rewarded.OnAdHiddenEvent.Invoke(kRewardedUnit, Info(kRewardedUnit));
    EXPECT_FALSE(log->Contains("关闭 激励视频"));
}

}  // namespace
}  // namespace td::test
