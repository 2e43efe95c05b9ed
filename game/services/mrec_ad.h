// MrecAD: the medium rectangle at the bottom of the screen (reported to analytics as a banner). Show() asks
// the SDK to create the ad view every time and shows it; Hide() and Destroy() hide and remove it. Its loads
// come with Show(); a failed load is logged and reported, never retried. A scene singleton; the ad-mediation
// start-up calls Init(), which only subscribes to the SDK's events.
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include <string>

#include "game/frame/mono_singleton.h"
#include "platform/ad_mediation_sdk.h"

namespace td {

class MrecAD : public MonoSingleton<MrecAD> {
    TD_COMPONENT(MrecAD, MonoSingleton<MrecAD>)
  public:
    void Init();
    void Show();
    void Hide();
    void Destroy();

  private:
    static std::string Unit();
    void OnMRecAdLoadedEvent(const std::string& adUnitId, const AdInfo& adInfo);
    void OnMRecAdLoadFailedEvent(const std::string& adUnitId, const AdError& error);
    void OnMRecAdClickedEvent(const std::string& adUnitId, const AdInfo& adInfo);
    void OnMRecAdRevenuePaidEvent(const std::string& adUnitId, const AdInfo& adInfo);
};

}  // namespace td
