// AttributionHelper: starts the install-attribution service on its first frame with the app
// token of the project settings, asks it for app-tracking authorization, and passes on the ad
// revenue the ad wrappers report. A scene singleton made by the start-up task.
#pragma once
#include <string>

#include "game/frame/mono_singleton.h"

namespace td {

class AttributionHelper : public MonoSingleton<AttributionHelper> {
    TD_COMPONENT(AttributionHelper, MonoSingleton<AttributionHelper>)
  public:
    void InitAttribution(const std::string& token);
    // The attribution service's ad-revenue report for revenue from the ad-mediation SDK, with
    // the placement of the ad as its payload. Needs no instance.
    static void ReportAdRevenue(const std::string& placement);

  protected:
    void Start() override;

  private:
    void OnTrackingAuthorization(int status);
};

}  // namespace td
