// InterstitialAD: the full-screen ad between levels behind one call. Show(callBack) shows a
// loaded ad and answers callBack once: true as soon as the ad is displayed (the game goes on
// behind it), false when it failed, was closed before it was displayed, or its load failed;
// with no ad ready it answers false at once, inside Show. It loads its next ad itself (at Init,
// after a display, a failed display and a close); a failed load is tried again after a growing
// delay (2 s, 4 s, ... up to 64 s), and at once when the network comes back. ClearState()
// drops a pending answer. A scene singleton; the ad-mediation start-up calls Init().
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include <functional>
#include <string>

#include "game/frame/mono_singleton.h"
#include "game/services/load_retry.h"
#include "platform/ad_mediation_sdk.h"

namespace td {

class InterstitialAD : public MonoSingleton<InterstitialAD> {
    TD_COMPONENT(InterstitialAD, MonoSingleton<InterstitialAD>)
  public:
    using Callback = std::function<void(bool)>;
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("_curAdUnit", &InterstitialAD::_curAdUnit)("_curShowAdUnit", &InterstitialAD::_curShowAdUnit);
    }

    void Init();
    void RefreshInterstitia();
    void Show(Callback callBack);
    void ClearState();
    void Destroy() {}

    bool hasPendingCallback() const { return bool(_callback); }
    // Seconds until a failed load is tried again; negative when none is planned.
    float retryIn() const { return m_retry.retryIn(); }
    void Update() override;
    const std::string& curAdUnit() const { return _curAdUnit; }
    const std::string& curShowAdUnit() const { return _curShowAdUnit; }

  private:
    static std::string Unit();
    // Answers a pending caller with value and clears it and _curAdUnit.
    void Settle(bool value);

    void OnInterstitialLoadedEvent(const std::string& adUnitId, const AdInfo& adInfo);
    void OnInterstitialLoadFailedEvent(const std::string& adUnitId, const AdError& error);
    void OnInterstitialDisplayedEvent(const std::string& adUnitId, const AdInfo& adInfo);
    void OnInterstitialAdFailedToDisplayEvent(const std::string& adUnitId, const AdError& error,
                                              const AdInfo& adInfo);
    void OnInterstitialHiddenEvent(const std::string& adUnitId, const AdInfo& adInfo);
    void OnInterstitialRevenuePaidEvent(const std::string& adUnitId, const AdInfo& adInfo);

    Callback _callback;
    LoadRetry m_retry;
    std::string _curAdUnit;
    std::string _curShowAdUnit;
};

}  // namespace td
