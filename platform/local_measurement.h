// The local analytics, attribution and social services of the desktop and headless builds.
// Analytics and attribution append what they receive to the EventStore; answers to the
// app-tracking question arrive through the DeferredQueue on the next pump, with the answer
// chosen by SetTrackingAnswer (the device's choice; authorized unless told otherwise). Nothing
// secret is kept: of the attribution app token only whether one was given.
#pragma once
#include <memory>

#include "platform/analytics_sdk.h"
#include "platform/attribution_sdk.h"
#include "platform/deferred_queue.h"
#include "platform/event_store.h"
#include "platform/social_sdk.h"

namespace td {

class LocalAnalytics : public AnalyticsSdk {
  public:
    LocalAnalytics(DeferredQueue& queue, EventStore& store);
    ~LocalAnalytics() override { *m_alive = false; }
    const char* Name() const override { return "LocalAnalytics"; }
    void Initialize() override;
    bool IsInitialized() const override { return m_initialized; }
    void RequestTrackingAuthorization(TrackingAuthorizationListener listener) override;
    void AddProgressionEvent(ProgressionStatus status, const std::string& progression01,
                             const std::optional<std::string>& progression02,
                             const std::optional<std::string>& progression03,
                             std::optional<int> score) override;
    void AddAdEvent(AnalyticsAdAction action, AnalyticsAdType type, const std::string& sdkName,
                    const std::string& placement) override;
    void AddErrorEvent(ErrorSeverity severity, const std::string& message) override;

    void SetTrackingAnswer(TrackingAuthorizationStatus status) { m_answer = status; }

  private:
    DeferredQueue& m_queue;
    EventStore& m_store;
    bool m_initialized = false;
    TrackingAuthorizationStatus m_answer = TrackingAuthorizationStatus::Authorized;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class LocalAttribution : public AttributionSdk {
  public:
    LocalAttribution(DeferredQueue& queue, EventStore& store);
    ~LocalAttribution() override { *m_alive = false; }
    const char* Name() const override { return "LocalAttribution"; }
    void Start(const AttributionConfig& config) override;
    bool IsStarted() const override { return m_started; }
    void RequestTrackingAuthorization(Handler<void(int)> completion) override;
    void TrackAdRevenue(const std::string& source, const std::string& payload) override;

    void SetTrackingAnswer(TrackingAuthorizationStatus status) { m_answer = status; }
    // What the last Start() was given, less the token.
    bool hadAppToken() const { return m_hadToken; }
    AttributionEnvironment environment() const { return m_environment; }
    AttributionLogLevel logLevel() const { return m_logLevel; }
    bool sendInBackground() const { return m_background; }

  private:
    DeferredQueue& m_queue;
    EventStore& m_store;
    bool m_started = false;
    bool m_hadToken = false;
    AttributionEnvironment m_environment = AttributionEnvironment::Sandbox;
    AttributionLogLevel m_logLevel = AttributionLogLevel::Info;
    bool m_background = false;
    TrackingAuthorizationStatus m_answer = TrackingAuthorizationStatus::Authorized;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class LocalSocial : public SocialSdk {
  public:
    explicit LocalSocial(EventStore& store) : m_store(store) {}
    const char* Name() const override { return "LocalSocial"; }
    void Initialize() override;
    bool IsInitialized() const override { return m_initialized; }

  private:
    EventStore& m_store;
    bool m_initialized = false;
};

}  // namespace td
