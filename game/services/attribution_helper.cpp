/*
 * Starts the attribution SDK with the project's token and forwards ad revenue to it. Start leads
 * to InitAttribution, which fills in the configuration, starts the SDK and then asks for tracking
 * authorization.
 */
#include "game/services/attribution_helper.h"

#include "engine/core/field_codecs.h"
#include "engine/core/log.h"
#include "game/data/project.h"
#include "game/frame/startup_services.h"
#include "platform/outside_services.h"

namespace td {

void AttributionHelper::Start() {
    if (!IsSingletonInstance()) return;
    InitAttribution(Project::Instance().Setting.AttributionAppToken);
}

void AttributionHelper::InitAttribution(const std::string& token) {
    AttributionConfig config(token, AttributionEnvironment::Production, true);
    // The settings go in before Start, which is handed the finished config.
    config.logLevel = AttributionLogLevel::Verbose;
    config.sendInBackground = true;
    AttributionSdk& sdk = OutsideServices::Attribution();
    sdk.Start(config);
    sdk.RequestTrackingAuthorization(
        Handler<void(int)>::Bind<&AttributionHelper::OnTrackingAuthorization>(this));
    Log(std::string("初始化 ") + sdk.Name());
}

void AttributionHelper::OnTrackingAuthorization(int status) {
    // The status is only logged; nothing in this class waits for it or changes course on a
    // refusal.
    Log("requestTrackingAuthorization CallBack : " + std::to_string(status));
}

void AttributionHelper::ReportAdRevenue(const std::string& placement) {
    OutsideServices::Attribution().TrackAdRevenue(kAdRevenueSourceMediation, placement);
}

}  // namespace td
