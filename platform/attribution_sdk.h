// The install-attribution service as the game sees it: configure and start it with the app
// token, ask for app-tracking authorization, and report ad revenue. The app token is a secret:
// implementations never log or store it. Main thread only; reached through OutsideServices.
#pragma once
#include <string>

#include "engine/core/delegate.h"

namespace td {

// The service's source identifier for revenue that comes from the ad-mediation SDK.
inline constexpr const char* kAdRevenueSourceMediation = "ad_mediation";

enum class AttributionEnvironment { Sandbox, Production };
enum class AttributionLogLevel { Verbose, Debug, Info, Warn, Error, Assert, Suppress };
const char* AttributionEnvironmentName(AttributionEnvironment e);
const char* AttributionLogLevelName(AttributionLogLevel l);

struct AttributionConfig {
    AttributionConfig(std::string token, AttributionEnvironment env, bool allowSuppressLogLevel)
        : appToken(std::move(token)), environment(env), allowSuppressLogLevel(allowSuppressLogLevel) {}
    std::string appToken;
    AttributionEnvironment environment;
    bool allowSuppressLogLevel;
    AttributionLogLevel logLevel = AttributionLogLevel::Info;
    bool sendInBackground = false;
};

class AttributionSdk {
  public:
    virtual ~AttributionSdk() = default;
    virtual const char* Name() const = 0;
    virtual void Start(const AttributionConfig& config) = 0;
    virtual bool IsStarted() const = 0;
    // Called once with the status number (0 not determined, 1 restricted, 2 denied,
    // 3 authorized), on the main thread; not called if its owner object is gone by then.
    virtual void RequestTrackingAuthorization(Handler<void(int)> completion) = 0;
    virtual void TrackAdRevenue(const std::string& source, const std::string& payload) = 0;
};

}  // namespace td
