/*
 * Runs the rewarded video's cycle of load, show, answer and reload on top of the ad-mediation
 * SDK's events. Show stores the caller's callback, and the first of reward, close, failed display
 * or failed load settles it; just the reward answers true. Settle empties the callback and the
 * showing state before it calls out, so later events of the same ad find nobody to answer.
 * m_showing lets GameView stop its time limit while an ad is on screen. Update drives the retry
 * timer after a failed load.
 */
#include "game/services/rewarded_video_ad.h"

#include <algorithm>

#include "engine/core/field_codecs.h"
#include "engine/core/log.h"
#include "engine/core/platform_info.h"
#include "engine/core/time.h"
#include "game/data/project.h"
#include "game/services/ad_report.h"
#include "platform/outside_services.h"

namespace td {

namespace {
// The event argument serves type deduction alone: A... comes from it, and the handler M must match
// that signature.
template <auto M, class... A>
Handler<void(A...)> Bound(RewardedVideoAD* self, SdkEvent<A...>&) {
    return Handler<void(A...)>::template Bind<M>(self);
}
}  // namespace

std::string RewardedVideoAD::Unit() {
    return Project::Instance().AdMediationSettings.RewardedAdUnitId;
}

void RewardedVideoAD::Init() {
    // Subscribing again (a second Init) keeps one subscription per event: SdkEvent ignores a
    // handler it already has, so no answer is ever given twice.
    FullscreenAdEvents& ev = OutsideServices::Ads().Rewarded;
    ev.OnAdLoadedEvent += Bound<&RewardedVideoAD::OnRewardedAdLoadedEvent>(this, ev.OnAdLoadedEvent);
    ev.OnAdLoadFailedEvent +=
        Bound<&RewardedVideoAD::OnRewardedAdLoadFailedEvent>(this, ev.OnAdLoadFailedEvent);
    ev.OnAdDisplayedEvent += Bound<&RewardedVideoAD::OnRewardedAdDisplayedEvent>(this, ev.OnAdDisplayedEvent);
    ev.OnAdDisplayFailedEvent +=
        Bound<&RewardedVideoAD::OnRewardedAdFailedToDisplayEvent>(this, ev.OnAdDisplayFailedEvent);
    ev.OnAdClickedEvent += Bound<&RewardedVideoAD::OnRewardedAdClickedEvent>(this, ev.OnAdClickedEvent);
    ev.OnAdReceivedRewardEvent +=
        Bound<&RewardedVideoAD::OnRewardedAdReceivedRewardEvent>(this, ev.OnAdReceivedRewardEvent);
    ev.OnAdHiddenEvent += Bound<&RewardedVideoAD::OnRewardedAdHiddenEvent>(this, ev.OnAdHiddenEvent);
    ev.OnAdRevenuePaidEvent +=
        Bound<&RewardedVideoAD::OnRewardedAdRevenuePaidEvent>(this, ev.OnAdRevenuePaidEvent);
    // Last, so that the events of this first load already have their handlers.
    RefreshRewardedVideo();
}

void RewardedVideoAD::RefreshRewardedVideo() {
    OutsideServices::Ads().LoadRewardedAd(Unit());
    ad_report::Report(AnalyticsAdType::RewardedVideo, AnalyticsAdAction::Request);
}

void RewardedVideoAD::Show(Callback callBack) {
    const std::string unit = Unit();
    AdMediationSdk& sdk = OutsideServices::Ads();
    if (sdk.IsRewardedAdReady(unit)) {
        // Stored before the SDK is asked, so an SDK that answers inside the call still finds
        // the caller. A callback already pending is replaced and never called.
        _callback = std::move(callBack);
        _curShowAdUnit = unit;
        sdk.ShowRewardedAd(unit);
        ad_report::Report(AnalyticsAdType::RewardedVideo, AnalyticsAdAction::Show);
        return;
    }
    Log("激励视频还未准备就绪");
    _curShowAdUnit.clear();
    _callback = nullptr;
    // Answers inside Show, on the caller's stack. GameView relies on this to tell "no ad ready"
    // from an ad that failed later.
    if (callBack) callBack(false);
}

// Forgets the caller without answering. GameView uses it after its own time limit, so a late event
// cannot deliver a second outcome.
void RewardedVideoAD::ClearState() {
    _callback = nullptr;
    m_showing = false;
    _curShowAdUnit.clear();
}

void RewardedVideoAD::Settle(bool value) {
    // Cleared before the call, so a caller that shows the next ad from inside its answer
    // keeps that new request.
    Callback callback = std::move(_callback);
    _callback = nullptr;
    m_showing = false;
    _curAdUnit.clear();
    _curShowAdUnit.clear();
    if (callback) callback(value);
}

void RewardedVideoAD::Update() {
    const bool reachable = Application::internetReachability() != NetworkReachability::NotReachable;
    // The wait doubles with each failure in a row: 2, 4, 8, 16, 32, then 64 s from the sixth on.
    // Due clears the plan when it returns true, so one failure leads to one new request.
    if (!m_retry.Due(Time::deltaTime(), reachable)) return;
    Log("激励视频重新加载");
    RefreshRewardedVideo();
}

void RewardedVideoAD::OnRewardedAdLoadedEvent(const std::string& adUnitId, const AdInfo&) {
    Log("激励视频加载成功：" + adUnitId);
    _curAdUnit = adUnitId;
    // Sets the failure count back to 0, so the next failure waits 2 s again.
    m_retry.Loaded();
    ad_report::Report(AnalyticsAdType::RewardedVideo, AnalyticsAdAction::Loaded);
}

void RewardedVideoAD::OnRewardedAdLoadFailedEvent(const std::string& adUnitId, const AdError& error) {
    Log("激励视频加载失败 " + adUnitId + " : " + error.message);
    Log(error.message);
    Settle(false);
    m_retry.Failed();
    ad_report::LoadFailedError("load_RewardedVideoAD_Failed_zarvo：", error);
}

void RewardedVideoAD::OnRewardedAdDisplayedEvent(const std::string&, const AdInfo&) {
    // Without a pending caller the ad does not count as showing. After ClearState a late display
    // therefore cannot hold up the time limit of a newer wait.
    if (_callback) m_showing = true;
}

void RewardedVideoAD::OnRewardedAdFailedToDisplayEvent(const std::string& adUnitId, const AdError& error,
                                                       const AdInfo&) {
    Log("奖励视频播放失败 " + adUnitId + " : " + error.message);
    Settle(false);
    ad_report::Report(AnalyticsAdType::RewardedVideo, AnalyticsAdAction::FailedShow);
}

void RewardedVideoAD::OnRewardedAdClickedEvent(const std::string& adUnitId, const AdInfo&) {
    Log("奖励视频获点击 ：" + adUnitId);
}

void RewardedVideoAD::OnRewardedAdReceivedRewardEvent(const std::string& adUnitId, const AdReward&,
                                                      const AdInfo&) {
    Log("奖励视频获得奖励 ：" + adUnitId);
    // Answered at the reward, without waiting for the ad to close.
    Settle(true);
    RefreshRewardedVideo();
    ad_report::Report(AnalyticsAdType::RewardedVideo, AnalyticsAdAction::RewardReceived);
}

void RewardedVideoAD::OnRewardedAdHiddenEvent(const std::string& adUnitId, const AdInfo&) {
    Log("关闭 激励视频 ：" + adUnitId);
    // For an ad closed before its reward. After a reward Settle(true) has already emptied
    // _callback, so this false does not reach that caller.
    Settle(false);
    RefreshRewardedVideo();
}

void RewardedVideoAD::OnRewardedAdRevenuePaidEvent(const std::string&, const AdInfo& adInfo) {
    ad_report::Revenue("Rewarded ad revenue paid", adInfo);
}

}  // namespace td
