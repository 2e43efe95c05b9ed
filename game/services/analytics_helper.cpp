/*
 * Forwards the game's events to the analytics SDK and starts that SDK when the component awakes.
 * Awake either initialises directly or, on an iPhone, leaves it to init, which runs as the answer
 * to the tracking request. The Log methods keep no state: each makes one SDK call, and those for
 * ads and errors also write a log line.
 */
#include "game/services/analytics_helper.h"

#include "engine/core/field_codecs.h"
#include "engine/core/log.h"
#include "engine/core/platform_info.h"
#include "game/frame/startup_services.h"
#include "platform/outside_services.h"

namespace td {

const char* AnalyticsHelper::AdStateName(AdState s) {
    switch (s) {
        case AdState::None:
            return "None";
        case AdState::AdOk:
            return "AdOk";
        case AdState::AdNo:
            return "AdNo";
    }
    // Reached only by a value outside the enum, for example one cast from an int.
    return "None";
}

void AnalyticsHelper::Awake() {
    MonoSingleton::Awake();
    if (!IsSingletonInstance()) return;
    if (Application::platform() == RuntimePlatform::IPhonePlayer) {
        // Every answer, a refusal included, starts the service.
        const auto answer = Handler<void()>::Bind<&AnalyticsHelper::init>(this);
        // The same handler fills all four answer slots, so Initialize does not depend on what the
        // user picks, only on an answer arriving.
        OutsideServices::Analytics().RequestTrackingAuthorization({answer, answer, answer, answer});
    } else {
        OutsideServices::Analytics().Initialize();
    }
}

void AnalyticsHelper::init() {
    AnalyticsSdk& sdk = OutsideServices::Analytics();
    Log(std::string("开始初始化 ") + sdk.Name());
    sdk.Initialize();
}

void AnalyticsHelper::LogLevelStart(int level) {
    // The level travels as the trailing number here, while a finish or a fail sends it as text in
    // the argument before. Changing one call alone would make the events harder to match up.
    OutsideServices::Analytics().AddProgressionEvent(ProgressionStatus::Start, "1", "2", std::nullopt, level);
}

void AnalyticsHelper::LogLevelFinish(int level, AdState adState) {
    OutsideServices::Analytics().AddProgressionEvent(ProgressionStatus::Complete, "1", AdStateName(adState),
                                                     std::to_string(level), 1);
}

void AnalyticsHelper::LogLevelFail(int level) {
    OutsideServices::Analytics().AddProgressionEvent(ProgressionStatus::Fail, "1", "2", std::to_string(level),
                                                     std::nullopt);
}

void AnalyticsHelper::LogAd(const std::string& sdkName, const std::string& adPlacement,
                            AnalyticsAdType adtype, AnalyticsAdAction actionType) {
    OutsideServices::Analytics().AddAdEvent(actionType, adtype, sdkName, adPlacement);
    Log(sdkName + "  " + adPlacement + " " + AnalyticsAdTypeName(adtype) + "  " +
        AnalyticsAdActionName(actionType));
}

void AnalyticsHelper::LogAnalyticsError(const std::string& value, ErrorSeverity severity) {
    OutsideServices::Analytics().AddErrorEvent(severity, value);
    Log(value + " " + ErrorSeverityName(severity));
}

}  // namespace td
