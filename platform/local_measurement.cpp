/*
 * Turns calls to the analytics, attribution and social services into records in the event store.
 * Make sets a record's kind and name, and the calling method puts its arguments into the text and
 * score fields, so what those fields mean depends on the kind. Tracking requests are answered, and
 * recorded, later through the deferred queue; the other calls append their record before they
 * return. The enumeration names are part of the stored data, not just display text.
 */
#include "platform/local_measurement.h"

namespace td {

// ---- names of the service enumerations ----

const char* ProgressionStatusName(ProgressionStatus s) {
    // The result becomes the name of a progression record, so rewording one makes new records
    // differ from those already stored.
    switch (s) {
        case ProgressionStatus::Undefined:
            return "Undefined";
        case ProgressionStatus::Start:
            return "Start";
        case ProgressionStatus::Complete:
            return "Complete";
        case ProgressionStatus::Fail:
            return "Fail";
    }
    return "Undefined";
}
const char* AnalyticsAdTypeName(AnalyticsAdType t) {
    switch (t) {
        case AnalyticsAdType::Undefined:
            return "Undefined";
        case AnalyticsAdType::RewardedVideo:
            return "RewardedVideo";
        case AnalyticsAdType::Interstitial:
            return "Interstitial";
        case AnalyticsAdType::Banner:
            return "Banner";
    }
    // Covers a value outside the enumeration, which is then recorded the same way as Undefined.
    return "Undefined";
}
// Gives an ad record its name, while the ad type goes into text1.
const char* AnalyticsAdActionName(AnalyticsAdAction a) {
    switch (a) {
        case AnalyticsAdAction::Undefined:
            return "Undefined";
        case AnalyticsAdAction::Clicked:
            return "Clicked";
        case AnalyticsAdAction::Show:
            return "Show";
        case AnalyticsAdAction::FailedShow:
            return "FailedShow";
        case AnalyticsAdAction::RewardReceived:
            return "RewardReceived";
        case AnalyticsAdAction::Request:
            return "Request";
        case AnalyticsAdAction::Loaded:
            return "Loaded";
    }
    return "Undefined";
}
const char* ErrorSeverityName(ErrorSeverity s) {
    switch (s) {
        case ErrorSeverity::Undefined:
            return "Undefined";
        case ErrorSeverity::Debug:
            return "Debug";
        case ErrorSeverity::Info:
            return "Info";
        case ErrorSeverity::Warning:
            return "Warning";
        case ErrorSeverity::Error:
            return "Error";
        case ErrorSeverity::Critical:
            return "Critical";
    }
    return "Undefined";
}
// Stored beside the numeric status, so a tracking record can be read without knowing the
// numbering.
const char* TrackingAuthorizationStatusName(TrackingAuthorizationStatus s) {
    switch (s) {
        case TrackingAuthorizationStatus::NotDetermined:
            return "NotDetermined";
        case TrackingAuthorizationStatus::Restricted:
            return "Restricted";
        case TrackingAuthorizationStatus::Denied:
            return "Denied";
        case TrackingAuthorizationStatus::Authorized:
            return "Authorized";
    }
    return "NotDetermined";
}
// Every value other than Production is named sandbox.
const char* AttributionEnvironmentName(AttributionEnvironment e) {
    return e == AttributionEnvironment::Production ? "production" : "sandbox";
}
const char* AttributionLogLevelName(AttributionLogLevel l) {
    switch (l) {
        case AttributionLogLevel::Verbose:
            return "verbose";
        case AttributionLogLevel::Debug:
            return "debug";
        case AttributionLogLevel::Info:
            return "info";
        case AttributionLogLevel::Warn:
            return "warn";
        case AttributionLogLevel::Error:
            return "error";
        case AttributionLogLevel::Assert:
            return "assert";
        case AttributionLogLevel::Suppress:
            return "suppress";
    }
    // There is no undefined level to fall back on, so an unknown value reads as info.
    return "info";
}

namespace {
// Fields the caller does not set afterwards keep the defaults of EventRecord.
EventRecord Make(const char* kind, std::string name) {
    EventRecord e;
    e.kind = kind;
    e.name = std::move(name);
    return e;
}
}  // namespace

// ---- analytics ----

LocalAnalytics::LocalAnalytics(DeferredQueue& queue, EventStore& store) : m_queue(queue), m_store(store) {}

void LocalAnalytics::Initialize() {
    // Repeated calls do nothing, so one object writes at most one analytics_init record.
    if (m_initialized) return;
    m_initialized = true;
    m_store.Append(Make("analytics_init", Name()));
}

void LocalAnalytics::RequestTrackingAuthorization(TrackingAuthorizationListener listener) {
    std::weak_ptr<bool> alive = m_alive;
    m_queue.Post(0, [this, alive, listener] {
        // The raw this may be used only after this check, as the request can outlive the service.
        // In that case nothing is recorded and the listener gets no answer.
        if (auto a = alive.lock(); !a || !*a) return;
        // Read when the callback runs, so an answer changed between the request and the pump is
        // the one that counts.
        const TrackingAuthorizationStatus answer = m_answer;
        EventRecord e = Make("tracking", Name());
        e.text1 = TrackingAuthorizationStatusName(answer);
        e.score = int(answer);
        // Appended before the listener is called, so the answer precedes anything its handler
        // records.
        m_store.Append(std::move(e));
        // Points into the callback's own copy of the listener, which lives until the call below is
        // over.
        const Handler<void()>* h = nullptr;
        switch (answer) {
            case TrackingAuthorizationStatus::NotDetermined:
                h = &listener.notDetermined;
                break;
            case TrackingAuthorizationStatus::Restricted:
                h = &listener.restricted;
                break;
            case TrackingAuthorizationStatus::Denied:
                h = &listener.denied;
                break;
            case TrackingAuthorizationStatus::Authorized:
                h = &listener.authorized;
                break;
        }
        // The handler is skipped if the status matched no case, if none was set, or if its owner
        // is gone; the answer is in the store either way.
        if (h && *h && !h->OwnerDestroyed()) (*h)();
    });
}

void LocalAnalytics::AddProgressionEvent(ProgressionStatus status, const std::string& progression01,
                                         const std::optional<std::string>& progression02,
                                         const std::optional<std::string>& progression03,
                                         std::optional<int> score) {
    // A Start for "Level_7" with score 12 and no further parts becomes kind "progression", name
    // "Start", text1 "Level_7" and score 12.
    EventRecord e = Make("progression", ProgressionStatusName(status));
    e.text1 = progression01;
    // Passed on as an optional, so a missing part is not turned into an empty string.
    e.text2 = progression02;
    e.text3 = progression03;
    // Without a score the field keeps its default.
    if (score) e.score = *score;
    m_store.Append(std::move(e));
}

void LocalAnalytics::AddAdEvent(AnalyticsAdAction action, AnalyticsAdType type, const std::string& sdkName,
                                const std::string& placement) {
    // A Show of a RewardedVideo is stored with name "Show" and text1 "RewardedVideo".
    EventRecord e = Make("ad", AnalyticsAdActionName(action));
    e.text1 = AnalyticsAdTypeName(type);
    e.text2 = sdkName;
    e.text3 = placement;
    m_store.Append(std::move(e));
}

void LocalAnalytics::AddErrorEvent(ErrorSeverity severity, const std::string& message) {
    // The severity is the record's name and the message its text1, so errors can be grouped by
    // that pair.
    EventRecord e = Make("error", ErrorSeverityName(severity));
    e.text1 = message;
    m_store.Append(std::move(e));
}

// ---- attribution ----

LocalAttribution::LocalAttribution(DeferredQueue& queue, EventStore& store)
    : m_queue(queue), m_store(store) {}

void LocalAttribution::Start(const AttributionConfig& config) {
    // Unlike the Initialize methods this has no guard: every call replaces the remembered settings
    // and adds another record.
    m_started = true;
    // Only whether a token was given is kept; neither the member nor the record holds the token
    // itself.
    m_hadToken = !config.appToken.empty();
    m_environment = config.environment;
    m_logLevel = config.logLevel;
    m_background = config.sendInBackground;
    EventRecord e = Make("attribution_start", AttributionEnvironmentName(config.environment));
    e.text1 = AttributionLogLevelName(config.logLevel);
    e.text2 = config.sendInBackground ? "background" : "foreground";
    e.text3 = m_hadToken ? "token" : "no-token";
    m_store.Append(std::move(e));
}

void LocalAttribution::RequestTrackingAuthorization(Handler<void(int)> completion) {
    std::weak_ptr<bool> alive = m_alive;
    // Works like the analytics request, with the same liveness check and the record written before
    // the answer, but a single completion takes every status as its number. The service's Name()
    // in the record tells the two sources apart.
    m_queue.Post(0, [this, alive, completion] {
        if (auto a = alive.lock(); !a || !*a) return;
        const TrackingAuthorizationStatus answer = m_answer;
        EventRecord e = Make("tracking", Name());
        e.text1 = TrackingAuthorizationStatusName(answer);
        e.score = int(answer);
        m_store.Append(std::move(e));
        if (completion && !completion.OwnerDestroyed()) completion(int(answer));
    });
}

void LocalAttribution::TrackAdRevenue(const std::string& source, const std::string& payload) {
    EventRecord e = Make("ad_revenue", source);
    // The payload is stored as received, without being parsed or checked.
    e.text1 = payload;
    m_store.Append(std::move(e));
}

// ---- social ----

void LocalSocial::Initialize() {
    // As with analytics, only the first call leaves a record.
    if (m_initialized) return;
    m_initialized = true;
    m_store.Append(Make("social_init", Name()));
}

}  // namespace td
