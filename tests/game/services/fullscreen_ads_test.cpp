// The rewarded and interstitial wrappers against the local ad network under a manual settle:
// each case is a sequence of steps and the answers, ad events, unit state and log lines it
// must produce.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/services/ad_mediation_helper.h"
#include "game/services/interstitial_ad.h"
#include "game/services/rewarded_video_ad.h"
#include "services_fixture.h"

namespace td::test {
namespace {

// Show, Clear and InitAgain act on the wrapper as the game would; Complete, Close, FailShow and
// Display make the local network report what happened to the ad on screen; LevelUp changes the
// user's level, which the events carry as their placement.
enum class Step { Show, Complete, Close, FailShow, Display, Clear, LevelUp, InitAgain };
using UnitState = LocalAdNetwork::UnitState;

// Answers and ad events are compared as whole lists, so an extra, missing or reordered entry fails
// the case, and an empty answers list demands that no caller is called. The log lines only have to
// appear somewhere.
struct Case {
    const char* name;
    AdFillMode mode;
    std::vector<Step> steps;
    // "A:true@1": the first Show's caller got true during step 1; "!" marks an answer given
    // inside the Show call itself.
    std::vector<std::string> answers;
    // Every ad event of the format from the start, as "Action placement".
    std::vector<std::string> adEvents;
    UnitState unitAfter;
    std::vector<std::string> logs;
};
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class FullscreenAdsTest : public ServicesTest {
  protected:
    // What the start-up does, then long enough for the SDK to get ready and the first loads to fill.
    void BringUpAds() {
        AdMediationHelper::Instance();
        RunFor(1.0 + 0.5 + 0.2);
    }

    // Plays the steps against one wrapper type and returns the answers in the order they came.
    // Each Show gets the next letter, so "B:false@1!" means that the second Show's caller got
    // false during step 1, before Show() had returned.
    template <class Wrapper>
    std::vector<std::string> Run(const Case& c, AdFormat format) {
        std::vector<std::string> answers;
        char next = 'A';
        int stepIndex = 0;
        bool insideShow = false;
        for (Step s : c.steps) {
            Wrapper* w = Wrapper::Instance();
            switch (s) {
                case Step::Show: {
                    const std::string tag(1, next++);
                    insideShow = true;
                    // The tag is copied because it belongs to this one Show; the other three are
                    // locals taken by reference, so the callback must not outlive Run(). The
                    // sequence tests check afterwards that the wrapper holds no pending callback.
                    w->Show([&answers, &insideShow, &stepIndex, tag](bool ok) {
                        answers.push_back(tag + ":" + (ok ? "true" : "false") + "@" +
                                          std::to_string(stepIndex) + (insideShow ? "!" : ""));
                    });
                    insideShow = false;
                    break;
                }
                case Step::Complete:
                    // The result is checked in this step and the three below, so a case whose
                    // script does not match what is on screen fails here and not only in the
                    // lists.
                    EXPECT_TRUE(net().CompleteAdOnScreen(format));
                    break;
                case Step::Close:
                    EXPECT_TRUE(net().CloseAdOnScreen(format));
                    break;
                case Step::FailShow:
                    EXPECT_TRUE(net().FailAdOnScreen(format));
                    break;
                case Step::Display:
                    EXPECT_TRUE(net().DisplayAdOnScreen(format));
                    break;
                case Step::Clear:
                    w->ClearState();
                    break;
                case Step::LevelUp:
                    User::Instance()->Data().level += 1;
                    break;
                case Step::InitAgain:
                    w->Init();
                    break;
            }
            // Time runs before the index moves on, so an answer that arrives a few frames later
            // still counts for the step that caused it. That is how "A:false@0" without "!" arises
            // when the display fails after Show() has returned.
            RunFor(0.1);
            ++stepIndex;
        }
        // Gives the reload after the last step time to fill, which the closing "Loaded" entries
        // rely on. An answer arriving only now would carry the number of steps as its index, one
        // past the last step.
        RunFor(1.0);
        return answers;
    }

    // Keeps the events whose text1 is the given type and renders them as name, space, placement. A
    // missing placement leaves a trailing space, so it cannot match an expected entry.
    std::vector<std::string> AdEventsOf(const char* type) {
        std::vector<std::string> out;
        for (auto& e : Events("ad"))
            if (e.text1 == type) out.push_back(e.name + " " + e.text3.value_or(""));
        return out;
    }
};

// ---- rewarded ----

const Case kRewardedCases[] = {
    {"WatchedToTheEnd",
     AdFillMode::Fill,
     {Step::Show, Step::Complete},
     {"A:true@1"},
     {"Request 1", "Loaded 1", "Show 1", "Request 1", "RewardReceived 1", "Request 1", "Loaded 1"},
     UnitState::Ready,
     {"奖励视频获得奖励 ：unit-rewarded", "关闭 激励视频 ：unit-rewarded", "Rewarded ad revenue paid"}},
    {"ClosedEarly",
     AdFillMode::Fill,
     {Step::Show, Step::Close},
     {"A:false@1"},
     {"Request 1", "Loaded 1", "Show 1", "Request 1", "Loaded 1"},
     UnitState::Ready,
     {"关闭 激励视频 ：unit-rewarded"}},
    {"ClearStateThenReward",
     AdFillMode::Fill,
     {Step::Show, Step::Clear, Step::Complete},
     {},
     {"Request 1", "Loaded 1", "Show 1", "Request 1", "RewardReceived 1", "Request 1", "Loaded 1"},
     UnitState::Ready,
     {"奖励视频获得奖励 ：unit-rewarded"}},
    {"DisplayFailsWithoutReload",
     AdFillMode::FailShow,
     {Step::Show},
     {"A:false@0"},
     {"Request 1", "Loaded 1", "Show 1", "FailedShow 1"},
     UnitState::None,
     {"奖励视频播放失败 unit-rewarded : The ad failed to display"}},
    {"FailedToDisplayOnScreen",
     AdFillMode::Fill,
     {Step::Show, Step::FailShow},
     {"A:false@1"},
     {"Request 1", "Loaded 1", "Show 1", "FailedShow 1"},
     UnitState::None,
     {"奖励视频播放失败 unit-rewarded : The ad failed to display"}},
    {"LoadFailureAnswersAtOnce",
     AdFillMode::NoFill,
     {Step::Show},
     {"A:false@0!"},
     {"Request 1"},
     UnitState::None,
     {"激励视频加载失败 unit-rewarded : No fill", "激励视频还未准备就绪"}},
    {"SecondShowDropsThePendingCaller",
     AdFillMode::Fill,
     {Step::Show, Step::Show, Step::Complete},
     {"B:false@1!"},
     {"Request 1", "Loaded 1", "Show 1", "Request 1", "RewardReceived 1", "Request 1", "Loaded 1"},
     UnitState::Ready,
     {"激励视频还未准备就绪"}},
    {"PlacementIsTheLevelAtEachEvent",
     AdFillMode::Fill,
     {Step::Show, Step::LevelUp, Step::Complete},
     {"A:true@2"},
     {"Request 1", "Loaded 1", "Show 1", "Request 2", "RewardReceived 2", "Request 2", "Loaded 2"},
     UnitState::Ready,
     {}},
    {"InitTwiceStillAnswersOnce",
     AdFillMode::Fill,
     {Step::InitAgain, Step::Show, Step::Complete},
     {"A:true@2"},
     {"Request 1", "Loaded 1", "Request 1", "Show 1", "Request 1", "RewardReceived 1", "Request 1",
      "Loaded 1"},
     UnitState::Ready,
     {}},
};

// Completing a rewarded ad makes two requests, one before and one after "RewardReceived", but a
// single fill; closing early makes one request. In the level-up case both requests carry placement
// 2, which shows that they are made on completion and not at Show. A failed display requests
// nothing and leaves the unit at None.
class RewardedSequence : public FullscreenAdsTest, public ::testing::WithParamInterface<Case> {};

TEST_P(RewardedSequence, AnswersReportsAndReloads) {
    const Case& c = GetParam();
    // Set before the start-up because the first loads already run inside BringUpAds(); set later,
    // the no-fill case would find an ad ready.
    SetPolicy(c.mode);
    BringUpAds();
    EXPECT_EQ(Run<RewardedVideoAD>(c, AdFormat::Rewarded), c.answers);
    // In the load-failure case the list ends after one request, because the run is over before the
    // first retry, which comes 2 s after the failure.
    EXPECT_EQ(AdEventsOf("RewardedVideo"), c.adEvents);
    EXPECT_EQ(net().StateOf(AdFormat::Rewarded, kRewardedUnit), c.unitAfter);
    for (auto& line : c.logs) EXPECT_TRUE(log->Contains(line)) << line;
    // Holds for each way a caller can go: answered, removed by ClearState(), or dropped by a
    // second Show. In that last case A is never called, not even when its ad is completed.
    EXPECT_FALSE(RewardedVideoAD::Instance()->hasPendingCallback());
}

INSTANTIATE_TEST_SUITE_P(Cases, RewardedSequence, ::testing::ValuesIn(kRewardedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FullscreenAdsTest, RewardedLoadFailureSendsTheLevelAndMessageAsAnError) {
    SetPolicy(AdFillMode::NoFill);
    // The error text carries the user's level, so it is raised before the load that fails. With
    // level 4 and no fill the message ends in "4:No fill".
    User::Instance()->Data().level = 4;
    BringUpAds();
    RunFor(1);
    auto errors = Events("error");
    ASSERT_EQ(errors.size(), 2u);  // the interstitial's and the rewarded ad's, one each
    EXPECT_EQ(errors[1].name, "Error");
    EXPECT_EQ(errors[1].text1, "load_RewardedVideoAD_Failed_zarvo：4:No fill");
    EXPECT_TRUE(log->Contains("load_RewardedVideoAD_Failed_zarvo：4:No fill Error"));
    EXPECT_EQ(net().StateOf(AdFormat::Rewarded, kRewardedUnit), UnitState::None);
}

// One failed load must not end ads for the session: each wrapper tries again after 2 s, then
// 4 s, 8 s ..., and at once when the network comes back; a fill ends the retries.
TEST_F(FullscreenAdsTest, AFailedLoadIsTriedAgainLaterAndAtOnceWhenTheNetworkReturns) {
    SetPolicy(AdFillMode::NoFill);
    BringUpAds();
    // Counting the literal "Request 1" works because the level stays at 1 throughout this test.
    auto requests = [this](const char* type) {
        std::vector<std::string> events = AdEventsOf(type);
        return int(std::count(events.begin(), events.end(), std::string("Request 1")));
    };
    ASSERT_EQ(requests("RewardedVideo"), 1);
    ASSERT_EQ(requests("Interstitial"), 1);
    // Slightly more than the 2 s wait, so exactly one retry falls into it. The next 2.2 s are too
    // short for the 4 s wait, and another 2.2 s make 4.4 s and bring the third request.
    RunFor(2.2);
    EXPECT_EQ(requests("RewardedVideo"), 2) << "tried again after 2 s";
    EXPECT_EQ(requests("Interstitial"), 2);
    RunFor(2.2);
    EXPECT_EQ(requests("RewardedVideo"), 2) << "the next wait is 4 s";
    RunFor(2.2);
    EXPECT_EQ(requests("RewardedVideo"), 3);
    RunFor(0.5);
    // The third failure starts an 8 s wait. Even after the extra half second more than 7 s remain,
    // which a wait that had stayed at 4 s could not show.
    EXPECT_GT(RewardedVideoAD::Instance()->retryIn(), 7.0f);

    SetNetworkReachable(false);
    // The outage lasts long enough for the wrappers to notice it; they react to the change from
    // unreachable to reachable. More than 6 s of the wait are left when the fourth request goes
    // out, so the timer cannot have caused it.
    RunFor(0.5);
    SetNetworkReachable(true);
    RunFor(0.1);
    EXPECT_EQ(requests("RewardedVideo"), 4) << "the network is back: at once";
    EXPECT_EQ(requests("Interstitial"), 4);

    SetPolicy(AdFillMode::Fill);
    // Long enough even if the wait has doubled once more, from 8 s to 16 s.
    RunFor(20);
    EXPECT_EQ(net().StateOf(AdFormat::Rewarded, kRewardedUnit), UnitState::Ready);
    // A negative value means that no retry is scheduled.
    EXPECT_LT(RewardedVideoAD::Instance()->retryIn(), 0) << "a fill ends the retries";
    int settled = requests("RewardedVideo");
    // Far longer than the waits seen above, so a retry still running after the fill would show up
    // as an extra request.
    RunFor(70);
    EXPECT_EQ(requests("RewardedVideo"), settled);
}

// ---- interstitial ----

const Case kInterstitialCases[] = {
    {"AnsweredWhenDisplayedNotWhenClosed",
     AdFillMode::Fill,
     {Step::Show, Step::Display, Step::Close},
     {"A:true@1"},
     {"Request 1", "Loaded 1", "Show 1", "RewardReceived 1", "Request 1", "Request 1", "Loaded 1"},
     UnitState::Ready,
     {"插屏展示完成 : unit-interstitial", "插屏广告关闭 : unit-interstitial", "Interstitial revenue paid"}},
    {"ClosedBeforeDisplay",
     AdFillMode::Fill,
     {Step::Show, Step::Close},
     {"A:false@1"},
     {"Request 1", "Loaded 1", "Show 1", "Request 1", "Loaded 1"},
     UnitState::Ready,
     {"插屏广告关闭 : unit-interstitial"}},
    {"ClearStateThenDisplayReportsNoReward",
     AdFillMode::Fill,
     {Step::Show, Step::Clear, Step::Display},
     {},
     {"Request 1", "Loaded 1", "Show 1", "Request 1", "Loaded 1"},
     UnitState::Ready,
     {"插屏展示完成 : unit-interstitial"}},
    {"DisplayFailsAndReloads",
     AdFillMode::FailShow,
     {Step::Show},
     {"A:false@0"},
     {"Request 1", "Loaded 1", "Show 1", "Request 1", "Loaded 1"},
     UnitState::Ready,
     {"插屏展示失败 : unit-interstitial"}},
    {"LoadFailureAnswersAtOnce",
     AdFillMode::NoFill,
     {Step::Show},
     {"A:false@0!"},
     {"Request 1"},
     UnitState::None,
     {"插屏加载失败 : unit-interstitial", "插屏广告还未准备就绪"}},
};

// The interstitial answers true as soon as the ad is displayed, so in the first case A is answered
// at step 1 and the close at step 2 only reloads. Display and close each make a request, which
// explains the two in a row. After ClearState() the display sends no "RewardReceived", but it
// still requests the next ad. Unlike the rewarded wrapper, a failed display reloads at once and
// ends at Ready.
class InterstitialSequence : public FullscreenAdsTest, public ::testing::WithParamInterface<Case> {};

TEST_P(InterstitialSequence, AnswersReportsAndReloads) {
    const Case& c = GetParam();
    SetPolicy(c.mode);
    BringUpAds();
    EXPECT_EQ(Run<InterstitialAD>(c, AdFormat::Interstitial), c.answers);
    EXPECT_EQ(AdEventsOf("Interstitial"), c.adEvents);
    EXPECT_EQ(net().StateOf(AdFormat::Interstitial, kInterstitialUnit), c.unitAfter);
    for (auto& line : c.logs) EXPECT_TRUE(log->Contains(line)) << line;
    EXPECT_FALSE(InterstitialAD::Instance()->hasPendingCallback());
}

INSTANTIATE_TEST_SUITE_P(Cases, InterstitialSequence, ::testing::ValuesIn(kInterstitialCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FullscreenAdsTest, InterstitialLoadFailureSendsTheLevelAndMessageAsAnError) {
    // Another way to fail than NoFill, with its own message, which must reach both the error event
    // and the log unchanged.
    SetPolicy(AdFillMode::FailLoad);
    BringUpAds();
    auto errors = Events("error");
    ASSERT_FALSE(errors.empty());
    // The interstitial's error is the first recorded, ahead of the rewarded ad's. The "1" before
    // the message is the user's level, and the colon in front of it is the full-width one, so the
    // comparison is sensitive to both characters.
    EXPECT_EQ(errors[0].text1, "load_Interstitial_Failed_zarvo：1:Network error while loading the ad");
    EXPECT_TRUE(log->Contains("插屏加载失败 : unit-interstitial"));
    EXPECT_TRUE(log->Contains("Network error while loading the ad"));
}

TEST_F(FullscreenAdsTest, OfflineLoadsFailWithNoNetwork) {
    // No fill mode is chosen here: being unreachable is enough to make the load fail, and the
    // message names the network as the cause.
    SetNetworkReachable(false);
    BringUpAds();
    EXPECT_TRUE(log->Contains("激励视频加载失败 unit-rewarded : No network connection"));
    EXPECT_EQ(net().StateOf(AdFormat::Rewarded, kRewardedUnit), UnitState::None);
}

// ---- before the SDK is ready ----

TEST_F(FullscreenAdsTest, ShowBeforeTheSdkIsReadyAnswersFalseInsideShow) {
    // Pairs each wrapper's Show with its own "not ready" line, so that both formats go through
    // identical checks.
    struct Format {
        std::function<void(std::function<void(bool)>)> show;
        const char* notReadyLog;
    };
    const Format formats[] = {
        {[](auto cb) { RewardedVideoAD::Instance()->Show(cb); }, "激励视频还未准备就绪"},
        {[](auto cb) { InterstitialAD::Instance()->Show(cb); }, "插屏广告还未准备就绪"},
    };
    AdMediationHelper::Instance();
    Frame();  // the SDK is initialising, not ready
    for (const auto& f : formats) {
        std::vector<bool> answers;
        f.show([&](bool ok) { answers.push_back(ok); });
        // No frame has run since Show(), so the one answer must have been given inside the call.
        EXPECT_EQ(answers, std::vector<bool>{false}) << f.notReadyLog;
        EXPECT_TRUE(log->Contains(f.notReadyLog));
        // Lets a second, late answer come to light. The two passes add up to 0.4 s and have to
        // stay shorter than the SDK's start-up, because a load after it would put a "Request" into
        // the list checked at the end.
        RunFor(0.2);
        EXPECT_EQ(answers.size(), 1u);
    }
    EXPECT_TRUE(Events("ad").empty());  // no load was requested, nothing was shown
}

// The reward still runs its full course with no caller to tell: the ad is shown and completed, and
// the reward line is logged.
TEST_F(FullscreenAdsTest, ANullCallbackIsNeverCalled) {
    BringUpAds();
    RewardedVideoAD::Instance()->Show(nullptr);
    EXPECT_TRUE(net().CompleteAdOnScreen(AdFormat::Rewarded));
    RunFor(0.2);
    EXPECT_TRUE(log->Contains("奖励视频获得奖励 ：unit-rewarded"));
}

}  // namespace
}  // namespace td::test
