// OutsideServices: where the game reaches the services that live outside it (ad mediation,
// analytics, attribution, the social SDK). Off the phone they are the local set (LocalServices):
// the local ad network, and local analytics and attribution writing to the event store.
//
// The host wires it up through the application hooks, which the platform's install function
// (InstallPlatformComponents) hangs on the application:
//   before every frame   OutsideServices::Pump()     delivers the services' answers that are
//                                                    due (main thread, between frames) and
//                                                    reports event-store problems;
//   at a clean shutdown  OutsideServices::Shutdown() commits and closes the event store.
// At start-up the host calls OpenEventStore(profileDir) and, for `--ads`, SetAdPolicyFromArg().
// The headless script gets the command "ad" (see AdScriptUsage()) and the state dump the key
// "ads".
//
// Main thread only. Do not keep the references these return across a ScopedLocalServices.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ad_mediation_sdk.h"
#include "platform/ad_policy.h"
#include "platform/analytics_sdk.h"
#include "platform/attribution_sdk.h"
#include "platform/deferred_queue.h"
#include "platform/event_store.h"
#include "platform/local_ad_network.h"
#include "platform/local_measurement.h"
#include "platform/social_sdk.h"

namespace td {

// The local set, sharing one queue and one event store.
class LocalServices {
  public:
    explicit LocalServices(EventStore::Options storeOptions = {});
    ~LocalServices();
    LocalServices(const LocalServices&) = delete;
    LocalServices& operator=(const LocalServices&) = delete;

    DeferredQueue queue;
    EventStore store;
    LocalAdNetwork ads{queue};
    LocalAnalytics analytics{queue, store};
    LocalAttribution attribution{queue, store};
    LocalSocial social{store};
};

class OutsideServices {
  public:
    static AdMediationSdk& Ads();
    static AnalyticsSdk& Analytics();
    static AttributionSdk& Attribution();
    static SocialSdk& Social();
    // The local set in use (made on first use).
    static LocalServices& Local();
    // The local ad network when it is the ad SDK in use, else nullptr.
    static LocalAdNetwork* LocalAds();

    // Another implementation of one service (not owned); nullptr goes back to the local one.
    static void UseAds(AdMediationSdk* sdk);
    static void UseAnalytics(AnalyticsSdk* sdk);
    static void UseAttribution(AttributionSdk* sdk);
    static void UseSocial(SocialSdk* sdk);

    // Opens "<profileDir>/events.sqlite" for the local analytics and attribution.
    static bool OpenEventStore(const std::string& profileDir);
    // `--ads VALUE`: parses it into the local network's policy and locks it against the
    // settings record. False with the reason when VALUE is malformed.
    static bool SetAdPolicyFromArg(const std::string& value, std::string& error);

    static void Pump();
    static void Shutdown();
};

// Tests: a fresh local set (memory-only event store unless opened) for the scope.
class ScopedLocalServices {
  public:
    explicit ScopedLocalServices(EventStore::Options storeOptions = {});
    ~ScopedLocalServices();
    ScopedLocalServices(const ScopedLocalServices&) = delete;
    ScopedLocalServices& operator=(const ScopedLocalServices&) = delete;
    LocalServices& operator*() { return *m_services; }
    LocalServices* operator->() { return m_services.get(); }

  private:
    std::unique_ptr<LocalServices> m_services;
    LocalServices* m_previous;
};

// The script command "ad": `ad rewarded complete|close|fail-show|display|click`,
// `ad interstitial display|close|fail-show|complete|click`, `ad banner click`, `ad mrec click`,
// `ad policy VALUE` (VALUE as for --ads). Validate returns "" or the problem; Run acts on the
// local network and returns false with the reason when there was nothing to act on.
std::string AdScriptUsage();
std::string ValidateAdCommand(const std::vector<std::string>& args);
bool RunAdCommand(const std::vector<std::string>& args, std::string& error);

}  // namespace td
