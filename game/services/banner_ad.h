// BannerAD: the strip at the bottom of the screen, with a black background. Show() asks the SDK to create the
// ad view every time and shows it; Hide() and Destroy() hide and remove it. Its loads come with Show(); a
// failed load is logged and reported, never retried. A scene singleton; the ad-mediation start-up calls
// Init(), which only subscribes to the SDK's events.
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include <string>

#include "game/frame/mono_singleton.h"
#include "platform/ad_mediation_sdk.h"

namespace td {

class BannerAD : public MonoSingleton<BannerAD> {
    TD_COMPONENT(BannerAD, MonoSingleton<BannerAD>)
  public:
    void Init();
    void Show();
    void Hide();
    void Destroy();

  private:
    static std::string Unit();
    void OnBannerAdLoadedEvent(const std::string& adUnitId, const AdInfo& adInfo);
    void OnBannerAdLoadFailedEvent(const std::string& adUnitId, const AdError& error);
    void OnBannerAdClickedEvent(const std::string& adUnitId, const AdInfo& adInfo);
    void OnBannerAdRevenuePaidEvent(const std::string& adUnitId, const AdInfo& adInfo);
};

}  // namespace td
