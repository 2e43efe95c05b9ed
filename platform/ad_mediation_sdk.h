// The ad-mediation SDK as the game sees it: one key, one initialisation with a ready event,
// and four ad formats addressed by ad unit id. Full-screen formats (rewarded, interstitial)
// load, answer whether an ad is ready and show it; ad views (banner, medium rectangle) are
// created at a screen position, shown, hidden and destroyed. Every event is raised on the main
// thread between frames and carries the unit id plus the ad information, an error or, for a
// reward, the reward.
//
// Called from the main thread only. The current SDK is reached through OutsideServices
// (platform/outside_services.h); do not keep a pointer to it across frames.
#pragma once
#include <cstdint>
#include <string>

#include "platform/sdk_event.h"

namespace td {

// The SDK's short name: the game reports it as the SDK of every ad event.
inline constexpr const char* kMediationSdkShortName = "Mediation";

enum class AdFormat { Rewarded, Interstitial, Banner, MRec };
const char* AdFormatName(AdFormat format);

// What the SDK knows about one ad. The placement is the name under which the ad was shown
// (the network's default placement of the format when the game gives none).
struct AdInfo {
    std::string adUnitId;
    AdFormat format = AdFormat::Rewarded;
    std::string networkName;
    std::string placement;
    double revenue = 0;  // in US dollars, set on revenue-paid events
};

enum class AdErrorCode {
    Unspecified,
    NoFill,
    AdLoadFailed,
    AdDisplayFailed,
    NetworkError,
    NoNetwork,
    NotInitialized,
    FullscreenAdAlreadyShowing,
    FullscreenAdNotReady,
};
// The code's name ("NoFill"), as the game logs it.
const char* AdErrorCodeName(AdErrorCode code);

struct AdError {
    AdErrorCode code = AdErrorCode::Unspecified;
    std::string message;
};

struct AdReward {
    std::string label;
    int amount = 0;
};

enum class AdViewPosition { TopCenter, Centered, BottomCenter };
const char* AdViewPositionName(AdViewPosition position);

struct AdColor {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(const AdColor&, const AdColor&) = default;
};

// Handed to the initialisation-complete event.
struct SdkConfiguration {
    bool isSuccessfullyInitialized = false;
    std::string countryCode;
};

// Events of one full-screen format.
struct FullscreenAdEvents {
    SdkEvent<const std::string&, const AdInfo&> OnAdLoadedEvent;
    SdkEvent<const std::string&, const AdError&> OnAdLoadFailedEvent;
    SdkEvent<const std::string&, const AdInfo&> OnAdDisplayedEvent;
    SdkEvent<const std::string&, const AdError&, const AdInfo&> OnAdDisplayFailedEvent;
    SdkEvent<const std::string&, const AdInfo&> OnAdClickedEvent;
    SdkEvent<const std::string&, const AdInfo&> OnAdHiddenEvent;
    SdkEvent<const std::string&, const AdInfo&> OnAdRevenuePaidEvent;
    // Rewarded only.
    SdkEvent<const std::string&, const AdReward&, const AdInfo&> OnAdReceivedRewardEvent;
};

// Events of one ad-view format.
struct AdViewEvents {
    SdkEvent<const std::string&, const AdInfo&> OnAdLoadedEvent;
    SdkEvent<const std::string&, const AdError&> OnAdLoadFailedEvent;
    SdkEvent<const std::string&, const AdInfo&> OnAdClickedEvent;
    SdkEvent<const std::string&, const AdInfo&> OnAdRevenuePaidEvent;
};

class AdMediationSdk {
  public:
    virtual ~AdMediationSdk() = default;
    virtual const char* ShortName() const { return kMediationSdkShortName; }

    SdkEvent<const SdkConfiguration&> OnSdkInitializedEvent;
    FullscreenAdEvents Rewarded;
    FullscreenAdEvents Interstitial;
    AdViewEvents Banner;
    AdViewEvents MRec;

    // The key is a secret: implementations never log or store it.
    virtual void SetSdkKey(const std::string& key) = 0;
    // Starts the initialisation and returns at once; OnSdkInitializedEvent follows.
    virtual void InitializeSdk() = 0;
    virtual bool IsInitialized() const = 0;

    virtual void LoadRewardedAd(const std::string& adUnitId) = 0;
    virtual bool IsRewardedAdReady(const std::string& adUnitId) const = 0;
    virtual void ShowRewardedAd(const std::string& adUnitId, const std::string& placement = "") = 0;

    virtual void LoadInterstitial(const std::string& adUnitId) = 0;
    virtual bool IsInterstitialReady(const std::string& adUnitId) const = 0;
    virtual void ShowInterstitial(const std::string& adUnitId, const std::string& placement = "") = 0;

    virtual void CreateBanner(const std::string& adUnitId, AdViewPosition position) = 0;
    virtual void SetBannerBackgroundColor(const std::string& adUnitId, AdColor color) = 0;
    virtual void ShowBanner(const std::string& adUnitId) = 0;
    virtual void HideBanner(const std::string& adUnitId) = 0;
    virtual void DestroyBanner(const std::string& adUnitId) = 0;

    virtual void CreateMRec(const std::string& adUnitId, AdViewPosition position) = 0;
    virtual void ShowMRec(const std::string& adUnitId) = 0;
    virtual void HideMRec(const std::string& adUnitId) = 0;
    virtual void DestroyMRec(const std::string& adUnitId) = 0;
};

}  // namespace td
