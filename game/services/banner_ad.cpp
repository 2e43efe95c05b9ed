/*
 * Runs the banner ad through the mediation SDK and reports its events. Init only subscribes the
 * handlers; Show is what creates the banner, so Init has to come first for the load result to be
 * heard. The calls find the banner by its unit id, which Unit reads afresh from the project
 * settings each time.
 */
#include "game/services/banner_ad.h"

#include "engine/core/field_codecs.h"
#include "engine/core/log.h"
#include "game/data/project.h"
#include "game/services/ad_report.h"
#include "platform/outside_services.h"

namespace td {

std::string BannerAD::Unit() {
    return Project::Instance().AdMediationSettings.BannerAdUnitId;
}

void BannerAD::Init() {
    AdViewEvents& ev = OutsideServices::Ads().Banner;
    using Info = Handler<void(const std::string&, const AdInfo&)>;
    ev.OnAdLoadedEvent += Info::Bind<&BannerAD::OnBannerAdLoadedEvent>(this);
    ev.OnAdLoadFailedEvent +=
        Handler<void(const std::string&, const AdError&)>::Bind<&BannerAD::OnBannerAdLoadFailedEvent>(this);
    ev.OnAdClickedEvent += Info::Bind<&BannerAD::OnBannerAdClickedEvent>(this);
    ev.OnAdRevenuePaidEvent += Info::Bind<&BannerAD::OnBannerAdRevenuePaidEvent>(this);
}

void BannerAD::Show() {
    const std::string unit = Unit();
    AdMediationSdk& sdk = OutsideServices::Ads();
    // Creation comes first because the colour and show calls address the banner by this unit.
    sdk.CreateBanner(unit, AdViewPosition::BottomCenter);
    sdk.SetBannerBackgroundColor(unit, AdColor{0, 0, 0, 255});
    sdk.ShowBanner(unit);
    // Sent as soon as showing is requested, without waiting for a load, so a FailedShow event may
    // still follow it.
    ad_report::Report(AnalyticsAdType::Banner, AnalyticsAdAction::Show);
}

void BannerAD::Hide() {
    OutsideServices::Ads().HideBanner(Unit());
}
void BannerAD::Destroy() {
    OutsideServices::Ads().DestroyBanner(Unit());
}

void BannerAD::OnBannerAdLoadedEvent(const std::string&, const AdInfo&) {
    Log("Banner 加载成功");
}

void BannerAD::OnBannerAdLoadFailedEvent(const std::string&, const AdError& error) {
    Log(std::string("Banner 加载失败 ： ") + AdErrorCodeName(error.code));
    Log(error.message);
    // A failed load is counted as a failed show; the error code and message go to the log only.
    ad_report::Report(AnalyticsAdType::Banner, AnalyticsAdAction::FailedShow);
}

void BannerAD::OnBannerAdClickedEvent(const std::string&, const AdInfo&) {
    // Clicks are logged but not sent to analytics.
    Log("Banner 点击");
}

void BannerAD::OnBannerAdRevenuePaidEvent(const std::string&, const AdInfo& adInfo) {
    ad_report::Revenue("Banner ad revenue paid", adInfo);
}

}  // namespace td
