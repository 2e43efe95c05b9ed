/*
 * Shows, hides and removes the medium rectangle through the ad-mediation SDK, and passes its
 * events to the log and to ad_report. Init must run once before the first Show for those events to
 * be heard. The ad unit id is read from the project settings on each call, so no state is kept
 * here. GameView shows the rectangle at the end of a level and destroys it on the way home.
 */
#include "game/services/mrec_ad.h"

#include "engine/core/field_codecs.h"
#include "engine/core/log.h"
#include "game/data/project.h"
#include "game/services/ad_report.h"
#include "platform/outside_services.h"

namespace td {

std::string MrecAD::Unit() {
    return Project::Instance().AdMediationSettings.MRecAdUnitId;
}

void MrecAD::Init() {
    AdViewEvents& ev = OutsideServices::Ads().MRec;
    using Info = Handler<void(const std::string&, const AdInfo&)>;
    // Three of the events share one signature, hence the Info alias; the load failure carries an
    // AdError and needs its own handler type.
    ev.OnAdLoadedEvent += Info::Bind<&MrecAD::OnMRecAdLoadedEvent>(this);
    ev.OnAdLoadFailedEvent +=
        Handler<void(const std::string&, const AdError&)>::Bind<&MrecAD::OnMRecAdLoadFailedEvent>(this);
    ev.OnAdClickedEvent += Info::Bind<&MrecAD::OnMRecAdClickedEvent>(this);
    ev.OnAdRevenuePaidEvent += Info::Bind<&MrecAD::OnMRecAdRevenuePaidEvent>(this);
}

void MrecAD::Show() {
    const std::string unit = Unit();
    AdMediationSdk& sdk = OutsideServices::Ads();
    // Created on each Show, because Destroy may have removed the view since the last one.
    sdk.CreateMRec(unit, AdViewPosition::BottomCenter);
    sdk.ShowMRec(unit);
    // The analytics service has no medium-rectangle type: it is reported as a banner.
    ad_report::Report(AnalyticsAdType::Banner, AnalyticsAdAction::Show);
}

void MrecAD::Hide() {
    OutsideServices::Ads().HideMRec(Unit());
}
void MrecAD::Destroy() {
    OutsideServices::Ads().DestroyMRec(Unit());
}

void MrecAD::OnMRecAdLoadedEvent(const std::string&, const AdInfo&) {
    Log("Mrec 加载成功");
}

void MrecAD::OnMRecAdLoadFailedEvent(const std::string&, const AdError& error) {
    Log(std::string("Mrec 加载失败 ： ") + AdErrorCodeName(error.code));
    Log(error.message);
    ad_report::Report(AnalyticsAdType::Banner, AnalyticsAdAction::FailedShow);
}

void MrecAD::OnMRecAdClickedEvent(const std::string&, const AdInfo&) {
    Log("Mrec 点击");
}

void MrecAD::OnMRecAdRevenuePaidEvent(const std::string&, const AdInfo& adInfo) {
    ad_report::Revenue("Mrec ad revenue paid", adInfo);
}

}  // namespace td
