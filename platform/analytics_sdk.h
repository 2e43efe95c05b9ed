// The analytics service as the game sees it: initialise, ask the operating system for
// app-tracking authorization, and send progression, ad and error events. The enumerations are
// the service's own; their names are what the game logs and what the event store keeps.
// Main thread only; reached through OutsideServices.
#pragma once
#include <optional>
#include <string>

#include "engine/core/delegate.h"

namespace td {

enum class ProgressionStatus { Undefined, Start, Complete, Fail };
enum class AnalyticsAdType { Undefined, RewardedVideo, Interstitial, Banner };
enum class AnalyticsAdAction { Undefined, Clicked, Show, FailedShow, RewardReceived, Request, Loaded };
enum class ErrorSeverity { Undefined, Debug, Info, Warning, Error, Critical };
// The operating system's answer to the app-tracking question, with its status number.
enum class TrackingAuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

const char* ProgressionStatusName(ProgressionStatus s);
const char* AnalyticsAdTypeName(AnalyticsAdType t);
const char* AnalyticsAdActionName(AnalyticsAdAction a);
const char* ErrorSeverityName(ErrorSeverity s);
const char* TrackingAuthorizationStatusName(TrackingAuthorizationStatus s);

// Exactly one of the four is called, on the main thread, once the question is answered.
// Handlers bound to an engine object that is gone by then are not called.
struct TrackingAuthorizationListener {
    Handler<void()> notDetermined;
    Handler<void()> restricted;
    Handler<void()> denied;
    Handler<void()> authorized;
};

class AnalyticsSdk {
  public:
    virtual ~AnalyticsSdk() = default;
    virtual const char* Name() const = 0;
    virtual void Initialize() = 0;
    virtual bool IsInitialized() const = 0;
    virtual void RequestTrackingAuthorization(TrackingAuthorizationListener listener) = 0;
    // Up to three progression texts (empty optional = not sent) and an optional score.
    virtual void AddProgressionEvent(ProgressionStatus status, const std::string& progression01,
                                     const std::optional<std::string>& progression02,
                                     const std::optional<std::string>& progression03,
                                     std::optional<int> score) = 0;
    virtual void AddAdEvent(AnalyticsAdAction action, AnalyticsAdType type, const std::string& sdkName,
                            const std::string& placement) = 0;
    virtual void AddErrorEvent(ErrorSeverity severity, const std::string& message) = 0;
};

}  // namespace td
