/*
 * Gives the ad wrappers one route to analytics and attribution, so that the SDK name and the level
 * text are filled in the same way for each of them.
 */
#include "game/services/ad_report.h"

#include "engine/core/log.h"
#include "game/data/user.h"
#include "game/services/ad_sdk_def.h"
#include "game/services/analytics_helper.h"
#include "game/services/attribution_helper.h"

namespace td::ad_report {

std::string LevelText() {
    return std::to_string(User::Instance()->Data().level);
}

void Report(AnalyticsAdType type, AnalyticsAdAction action) {
    AnalyticsHelper::Instance()->LogAd(ADSdkDefText(ADSdkDef::MediationSdk), LevelText(), type, action);
}

void Revenue(const char* line, const AdInfo& info) {
    Log(line);
    // Of the ad's info, only the placement is passed on; the log line is the caller's fixed text.
    AttributionHelper::ReportAdRevenue(info.placement);
}

void LoadFailedError(const char* prefix, const AdError& error) {
    AnalyticsHelper::Instance()->LogAnalyticsError(std::string(prefix) + LevelText() + ":" + error.message,
                                                   ErrorSeverity::Error);
}

}  // namespace td::ad_report
