// LocalAdNetwork: the ad-mediation SDK of the desktop and headless builds. It serves test ads
// under an AdPolicy: initialisation becomes ready after the policy's delay (never without a
// key); loads fill after the fill time, or fail (no fill, a network failure, or no network at
// all when the platform reports the internet unreachable); filled full-screen ads may fail to
// display. Every event goes through the DeferredQueue, so it reaches the game on the main
// thread between frames and never inside the call that caused it.
//
// One full-screen ad can be on screen at a time. It goes shown -> displayed -> settled. Under
// an automatic settle the displayed report comes on the next pump and the ad settles after
// `settleAfter` seconds; under the manual settle it waits for the window's close control or
// the script:
//   DisplayAdOnScreen  reports it displayed (the interstitial's caller is answered by this);
//   CompleteAdOnScreen a rewarded ad watched to the end: displayed (if not yet), reward, closed;
//                      an interstitial: displayed (if not yet), closed;
//   CloseAdOnScreen    closed: a rewarded ad is reported displayed first (if not yet) and
//                      earns no reward; an interstitial is closed as it is, so a close
//                      before display reaches the game as a close only;
//   FailAdOnScreen     fails to display and leaves the screen.
// Banners and medium rectangles load when created (after the SDK is ready, if created
// before), and report revenue once they are both loaded and visible.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/ad_mediation_sdk.h"
#include "platform/ad_policy.h"
#include "platform/deferred_queue.h"

namespace td {

class LocalAdNetwork : public AdMediationSdk {
  public:
    static constexpr const char* kNetworkName = "LocalTestAds";

    explicit LocalAdNetwork(DeferredQueue& queue);
    ~LocalAdNetwork() override;

    void SetPolicy(const AdPolicy& policy) { m_policy = policy; }
    const AdPolicy& policy() const { return m_policy; }
    // Set when the command line chose the policy; the settings record then leaves it alone.
    void LockPolicy() { m_policyLocked = true; }
    bool policyLocked() const { return m_policyLocked; }

    // AdMediationSdk.
    void SetSdkKey(const std::string& key) override { m_hasKey = !key.empty(); }
    void InitializeSdk() override;
    bool IsInitialized() const override { return m_init == InitState::Ready; }
    void LoadRewardedAd(const std::string& adUnitId) override { Load(AdFormat::Rewarded, adUnitId); }
    bool IsRewardedAdReady(const std::string& adUnitId) const override {
        return IsReady(AdFormat::Rewarded, adUnitId);
    }
    void ShowRewardedAd(const std::string& adUnitId, const std::string& placement = "") override {
        Show(AdFormat::Rewarded, adUnitId, placement);
    }
    void LoadInterstitial(const std::string& adUnitId) override { Load(AdFormat::Interstitial, adUnitId); }
    bool IsInterstitialReady(const std::string& adUnitId) const override {
        return IsReady(AdFormat::Interstitial, adUnitId);
    }
    void ShowInterstitial(const std::string& adUnitId, const std::string& placement = "") override {
        Show(AdFormat::Interstitial, adUnitId, placement);
    }
    void CreateBanner(const std::string& adUnitId, AdViewPosition position) override {
        CreateView(AdFormat::Banner, adUnitId, position);
    }
    void SetBannerBackgroundColor(const std::string& adUnitId, AdColor color) override;
    void ShowBanner(const std::string& adUnitId) override {
        SetViewVisible(AdFormat::Banner, adUnitId, true);
    }
    void HideBanner(const std::string& adUnitId) override {
        SetViewVisible(AdFormat::Banner, adUnitId, false);
    }
    void DestroyBanner(const std::string& adUnitId) override { DestroyView(AdFormat::Banner, adUnitId); }
    void CreateMRec(const std::string& adUnitId, AdViewPosition position) override {
        CreateView(AdFormat::MRec, adUnitId, position);
    }
    void ShowMRec(const std::string& adUnitId) override { SetViewVisible(AdFormat::MRec, adUnitId, true); }
    void HideMRec(const std::string& adUnitId) override { SetViewVisible(AdFormat::MRec, adUnitId, false); }
    void DestroyMRec(const std::string& adUnitId) override { DestroyView(AdFormat::MRec, adUnitId); }

    // The full-screen ad on screen, for the window to draw (countdown and close control).
    struct ScreenAd {
        AdFormat format = AdFormat::Rewarded;
        std::string adUnitId;
        std::string placement;
        bool displayed = false;
        double shownAt = 0;
        double settleAt = -1;  // game time of the automatic settle; negative under manual
    };
    const ScreenAd* AdOnScreen() const { return m_screen ? &*m_screen : nullptr; }
    // Seconds until the ad on screen settles by itself; negative when it waits (or none is up).
    double SecondsLeft() const;

    // Moving the ad on screen along (see the top of the file). Each returns false, with the
    // reason in *why, when there is no ad of that kind to act on; format narrows the check
    // (std::nullopt: whatever is on screen).
    bool DisplayAdOnScreen(std::optional<AdFormat> format = std::nullopt, std::string* why = nullptr);
    bool CompleteAdOnScreen(std::optional<AdFormat> format = std::nullopt, std::string* why = nullptr);
    bool CloseAdOnScreen(std::optional<AdFormat> format = std::nullopt, std::string* why = nullptr);
    bool FailAdOnScreen(std::optional<AdFormat> format = std::nullopt, std::string* why = nullptr);
    bool ClickAdOnScreen(std::optional<AdFormat> format = std::nullopt, std::string* why = nullptr);

    // Ad views, for the window to draw at their positions.
    struct AdView {
        AdFormat format = AdFormat::Banner;
        std::string adUnitId;
        AdViewPosition position = AdViewPosition::BottomCenter;
        std::optional<AdColor> background;
        bool visible = false;
        bool loaded = false;
    };
    std::vector<AdView> AdViews() const;
    bool ClickAdView(AdFormat format, std::string* why = nullptr);

    enum class UnitState { None, Loading, Ready };
    UnitState StateOf(AdFormat format, const std::string& adUnitId) const;

    // For the state dump.
    nlohmann::ordered_json State() const;

  private:
    enum class InitState { NotStarted, Initialising, Ready, NoKey };
    struct Unit {
        UnitState state = UnitState::None;
        uint64_t pending = 0;
    };
    struct View {
        AdView view;
        uint64_t pending = 0;
        bool waitingForSdk = false;
        bool impressionPaid = false;
    };
    using Key = std::pair<int, std::string>;
    static Key KeyOf(AdFormat f, const std::string& unit) { return {int(f), unit}; }

    FullscreenAdEvents& EventsOf(AdFormat format) {
        return format == AdFormat::Rewarded ? Rewarded : Interstitial;
    }
    AdViewEvents& ViewEventsOf(AdFormat format) { return format == AdFormat::Banner ? Banner : MRec; }
    AdInfo InfoFor(AdFormat format, const std::string& unit, const std::string& placement) const;
    std::optional<AdError> LoadOutcome() const;

    void Load(AdFormat format, const std::string& unit);
    void FinishLoad(AdFormat format, const std::string& unit);
    bool IsReady(AdFormat format, const std::string& unit) const;
    void Show(AdFormat format, const std::string& unit, const std::string& placement);
    void PostDisplayed();
    void PostDisplayFailed(AdFormat format, const std::string& unit, AdError error, const AdInfo& info);
    bool CheckOnScreen(std::optional<AdFormat> format, std::string* why) const;
    void LeaveScreen();
    void AutoSettle();

    void CreateView(AdFormat format, const std::string& unit, AdViewPosition position);
    void StartViewLoad(View& v);
    void FinishViewLoad(AdFormat format, const std::string& unit);
    void SetViewVisible(AdFormat format, const std::string& unit, bool visible);
    void DestroyView(AdFormat format, const std::string& unit);
    void MaybePayViewImpression(View& v);

    // Posts fn to the queue; it is dropped if this network is gone by then.
    uint64_t Post(double delay, std::function<void()> fn);

    DeferredQueue& m_queue;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    AdPolicy m_policy;
    bool m_policyLocked = false;
    bool m_hasKey = false;
    InitState m_init = InitState::NotStarted;
    uint64_t m_initPending = 0;
    std::map<Key, Unit> m_units;
    std::map<Key, View> m_views;
    std::optional<ScreenAd> m_screen;
    uint64_t m_settlePending = 0;
};

}  // namespace td
