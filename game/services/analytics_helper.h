// AnalyticsHelper: the one place the game sends analytics from: level starts, wins and losses,
// ad events and errors. A scene singleton made by the start-up task (before the ad mediation
// start-up). At creation it initialises the analytics service at once, except on an iPhone,
// where it first asks for app-tracking authorization and initialises on whichever answer comes.
#pragma once
#include <string>

#include "game/frame/mono_singleton.h"
#include "platform/analytics_sdk.h"

namespace td {

class AnalyticsHelper : public MonoSingleton<AnalyticsHelper> {
    TD_COMPONENT(AnalyticsHelper, MonoSingleton<AnalyticsHelper>)
  public:
    // Whether the interstitial at the end of a won level was displayed; sent by name.
    enum class AdState { None = 0, AdOk = 1, AdNo = 2 };
    static const char* AdStateName(AdState s);

    void LogLevelStart(int level);
    void LogLevelFinish(int level, AdState adState);
    void LogLevelFail(int level);
    void LogAd(const std::string& sdkName, const std::string& adPlacement, AnalyticsAdType adtype,
               AnalyticsAdAction actionType);
    void LogAnalyticsError(const std::string& value, ErrorSeverity severity);
    // Logs the start and initialises the service (the tracking answers call it).
    void init();

  protected:
    void Awake() override;
};

}  // namespace td
