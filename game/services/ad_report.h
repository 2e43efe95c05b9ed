// What the four ad wrappers share: the analytics ad event they send at every step (with the
// level number of the progress record, read at that moment, as the placement) and the
// revenue report (a log line, then the attribution service's ad-revenue report).
#pragma once
#include <string>

#include "platform/ad_mediation_sdk.h"
#include "platform/analytics_sdk.h"

namespace td::ad_report {

// The decimal text of the progress record's level.
std::string LevelText();
void Report(AnalyticsAdType type, AnalyticsAdAction action);
void Revenue(const char* line, const AdInfo& info);
// The analytics error of a failed full-screen load: prefix + "{level}:{message}".
void LoadFailedError(const char* prefix, const AdError& error);

}  // namespace td::ad_report
