// AdMediationHelper: starts the ad-mediation SDK once per process. The start-up task makes it
// (after analytics, attribution and the social SDK); on its first frame it hands the SDK its
// key from the project settings and starts the initialisation. When the SDK reports that it is
// ready, the four ad wrappers are brought up in the order banner, interstitial, rewarded,
// medium rectangle, and the first interstitial and rewarded loads start. The game sets no time
// limit and does not retry: an SDK that never gets ready leaves every ad "not ready".
//
// Off the phone the settings record may carry a "LocalAdNetwork" block (an AdPolicy, see
// platform/ad_policy.h) that the local ad network adopts here, unless `--ads` chose one.
#pragma once
#include <string>

#include "game/frame/mono_singleton.h"
#include "platform/ad_mediation_sdk.h"

namespace td {

class AdMediationHelper : public MonoSingleton<AdMediationHelper> {
    TD_COMPONENT(AdMediationHelper, MonoSingleton<AdMediationHelper>)
  public:
    void InitMediation(const std::string& sdkKey);

  protected:
    void Start() override;

  private:
    void OnSdkInitialized(const SdkConfiguration& configuration);
};

}  // namespace td
