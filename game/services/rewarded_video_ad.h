// RewardedVideoAD: the rewarded video ad behind one call. Show(callBack) shows a loaded ad and
// answers callBack once: true when the reward was earned, false when the ad was closed early,
// failed or its load failed; with no ad ready it answers false at once, inside Show. It loads
// its next ad itself (at Init, after a reward, after a close); a failed load is tried again after
// a growing delay (2 s, 4 s, ... up to 64 s), and at once when the network comes back.
// ClearState() drops a pending answer. Every step is reported to analytics. A scene singleton;
// the ad-mediation start-up calls Init() when the SDK is ready.
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include <functional>
#include <string>

#include "game/frame/mono_singleton.h"
#include "game/services/load_retry.h"
#include "platform/ad_mediation_sdk.h"

namespace td {

class RewardedVideoAD : public MonoSingleton<RewardedVideoAD> {
    TD_COMPONENT(RewardedVideoAD, MonoSingleton<RewardedVideoAD>)
  public:
    using Callback = std::function<void(bool)>;
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("_curAdUnit", &RewardedVideoAD::_curAdUnit)("_curShowAdUnit", &RewardedVideoAD::_curShowAdUnit);
    }

    void Init();
    void RefreshRewardedVideo();
    void Show(Callback callBack);
    void ClearState();

    bool hasPendingCallback() const { return bool(_callback); }
    // An ad is on screen, between its display and its answer.
    bool isShowing() const { return m_showing; }
    // Seconds until a failed load is tried again; negative when none is planned.
    float retryIn() const { return m_retry.retryIn(); }
    void Update() override;
    const std::string& curAdUnit() const { return _curAdUnit; }
    const std::string& curShowAdUnit() const { return _curShowAdUnit; }

  private:
    static std::string Unit();
    // Answers a pending caller with value and clears it, and the unit fields.
    void Settle(bool value);

    void OnRewardedAdLoadedEvent(const std::string& adUnitId, const AdInfo& adInfo);
    void OnRewardedAdLoadFailedEvent(const std::string& adUnitId, const AdError& error);
    void OnRewardedAdDisplayedEvent(const std::string& adUnitId, const AdInfo& adInfo);
    void OnRewardedAdFailedToDisplayEvent(const std::string& adUnitId, const AdError& error,
                                          const AdInfo& adInfo);
    void OnRewardedAdClickedEvent(const std::string& adUnitId, const AdInfo& adInfo);
    void OnRewardedAdReceivedRewardEvent(const std::string& adUnitId, const AdReward& reward,
                                         const AdInfo& adInfo);
    void OnRewardedAdHiddenEvent(const std::string& adUnitId, const AdInfo& adInfo);
    void OnRewardedAdRevenuePaidEvent(const std::string& adUnitId, const AdInfo& adInfo);

    Callback _callback;
    bool m_showing = false;
    LoadRetry m_retry;
    std::string _curAdUnit;
    std::string _curShowAdUnit;
};

}  // namespace td
