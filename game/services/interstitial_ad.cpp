/*
 * Runs the interstitial's cycle of load, show, answer and reload on top of the ad-mediation SDK's
 * events. Init subscribes the handlers and asks for the first load; Show stores the caller's
 * callback and hands over to the SDK, whose events later answer it. The displayed event answers
 * true, while a failed load, a failed display or a close goes through Settle(false). _callback is
 * emptied before it is called, so one request gets at most one answer. Update drives the retry
 * timer after a failed load.
 */
#include "game/services/interstitial_ad.h"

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
// The unnamed event argument is there just so the compiler can deduce A... from it; the handler M
// must therefore fit the signature of the event it is added to.
template <auto M, class... A>
Handler<void(A...)> Bound(InterstitialAD* self, SdkEvent<A...>&) {
    return Handler<void(A...)>::template Bind<M>(self);
}
}  // namespace

std::string InterstitialAD::Unit() {
    return Project::Instance().AdMediationSettings.InterstitialAdUnitId;
}

void InterstitialAD::Init() {
    FullscreenAdEvents& ev = OutsideServices::Ads().Interstitial;
    ev.OnAdLoadedEvent += Bound<&InterstitialAD::OnInterstitialLoadedEvent>(this, ev.OnAdLoadedEvent);
    ev.OnAdLoadFailedEvent +=
        Bound<&InterstitialAD::OnInterstitialLoadFailedEvent>(this, ev.OnAdLoadFailedEvent);
    ev.OnAdDisplayedEvent +=
        Bound<&InterstitialAD::OnInterstitialDisplayedEvent>(this, ev.OnAdDisplayedEvent);
    ev.OnAdDisplayFailedEvent +=
        Bound<&InterstitialAD::OnInterstitialAdFailedToDisplayEvent>(this, ev.OnAdDisplayFailedEvent);
    ev.OnAdHiddenEvent += Bound<&InterstitialAD::OnInterstitialHiddenEvent>(this, ev.OnAdHiddenEvent);
    ev.OnAdRevenuePaidEvent +=
        Bound<&InterstitialAD::OnInterstitialRevenuePaidEvent>(this, ev.OnAdRevenuePaidEvent);
    // Asked for after the subscriptions, so the load's result finds its handlers in place.
    RefreshInterstitia();
}

void InterstitialAD::RefreshInterstitia() {
    OutsideServices::Ads().LoadInterstitial(Unit());
    ad_report::Report(AnalyticsAdType::Interstitial, AnalyticsAdAction::Request);
}

void InterstitialAD::Show(Callback callBack) {
    const std::string unit = Unit();
    AdMediationSdk& sdk = OutsideServices::Ads();
    if (sdk.IsInterstitialReady(unit)) {
        // Stored before ShowInterstitial, so an event raised inside that call already finds the
        // caller.
        _callback = std::move(callBack);
        _curShowAdUnit = unit;
        sdk.ShowInterstitial(unit);
        ad_report::Report(AnalyticsAdType::Interstitial, AnalyticsAdAction::Show);
        return;
    }
    Log("插屏广告还未准备就绪");
    _curShowAdUnit.clear();
    _callback = nullptr;
    // callBack was not moved on this branch, so it is still callable. It runs inside Show, which
    // means the caller must have its own state ready before calling. An earlier pending callback
    // was dropped just above without an answer.
    if (callBack) callBack(false);
}

void InterstitialAD::ClearState() {
    _callback = nullptr;
    _curShowAdUnit.clear();
}

void InterstitialAD::Settle(bool value) {
    // Moved to a local and reset first: a callback that calls Show again stores a new one, which
    // must not be wiped after the call. The explicit nullptr is needed because a moved-from
    // std::function has no specified content.
    Callback callback = std::move(_callback);
    _callback = nullptr;
    _curAdUnit.clear();
    if (callback) callback(value);
}

void InterstitialAD::OnInterstitialLoadedEvent(const std::string& adUnitId, const AdInfo&) {
    Log("插屏加载成功 : " + adUnitId);
    _curAdUnit = adUnitId;
    m_retry.Loaded();
    // Only what happened is reported: a load is not a click.
    ad_report::Report(AnalyticsAdType::Interstitial, AnalyticsAdAction::Loaded);
}

void InterstitialAD::OnInterstitialLoadFailedEvent(const std::string& adUnitId, const AdError& error) {
    Log("插屏加载失败 : " + adUnitId);
    Log(error.message);
    Settle(false);
    m_retry.Failed();
    ad_report::LoadFailedError("load_Interstitial_Failed_zarvo：", error);
}

void InterstitialAD::Update() {
    const bool reachable = Application::internetReachability() != NetworkReachability::NotReachable;
    // Due is true for one frame per planned retry. After a third failure in a row it waits 1 << 3
    // = 8 s, or less if the network returns.
    if (!m_retry.Due(Time::deltaTime(), reachable)) return;
    Log("插屏重新加载");
    RefreshInterstitia();
}

void InterstitialAD::OnInterstitialDisplayedEvent(const std::string& adUnitId, const AdInfo&) {
    Log("插屏展示完成 : " + adUnitId);
    Callback callback = std::move(_callback);
    _callback = nullptr;
    _curAdUnit.clear();
    if (callback) {
        callback(true);
        ad_report::Report(AnalyticsAdType::Interstitial, AnalyticsAdAction::RewardReceived);
    }
    RefreshInterstitia();
}

void InterstitialAD::OnInterstitialAdFailedToDisplayEvent(const std::string& adUnitId, const AdError&,
                                                          const AdInfo&) {
    Log("插屏展示失败 : " + adUnitId);
    Settle(false);
    RefreshInterstitia();
}

void InterstitialAD::OnInterstitialHiddenEvent(const std::string& adUnitId, const AdInfo&) {
    Log("插屏广告关闭 : " + adUnitId);
    // After a normal display the callback is already gone, so this false reaches just a caller
    // whose ad closed without a displayed event.
    Settle(false);
    RefreshInterstitia();
}

void InterstitialAD::OnInterstitialRevenuePaidEvent(const std::string&, const AdInfo& adInfo) {
    ad_report::Revenue("Interstitial revenue paid", adInfo);
}

}  // namespace td
