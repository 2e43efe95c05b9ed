// Project: the project settings record, the packaged asset "Project". It carries the game's
// name and the keys and ids of the outside services: the ad-mediation SDK key and ad unit ids,
// the attribution app token, the analytics keys and the social app id. Nothing in the game
// writes it; Instance() reads the asset again on every call.
//
// A missing or malformed record (or field) is logged as an error naming "Project" and the
// problem, once per distinct problem; what cannot be read is empty (false for the switches), so
// the services start with empty keys and the game plays on. Values are never logged: several
// of them are secrets.
#pragma once
#include <string>
#include <vector>

#include "engine/core/reflect.h"

namespace td {

struct Setting {
    std::string GameName;
    std::string PackageName;
    std::string SocialAppId;
    std::string AttributionAppToken;
    std::string AdNetworkAppId;
    std::string ServiceAppId;
    std::string AnalyticsGameKey;
    std::string AnalyticsSecretKey;
};

struct AdMediationSettings {
    bool QualityServiceEnabled = false;
    std::string MediationSdkKey;
    bool ConsentFlowEnabled = false;
    std::string ConsentFlowPrivacyPolicyUrl;
    std::string ConsentFlowTermsOfServiceUrl;
    std::string InterstitialAdUnitId;
    std::string RewardedAdUnitId;
    std::string RewardedInterstitialAdUnitId;
    std::string BannerAdUnitId;
    std::string MRecAdUnitId;
};

class Project {
  public:
    static constexpr const char* AssetPath = "Project";

    ::td::Setting Setting;
    ::td::AdMediationSettings AdMediationSettings;

    // Loads the record from the packaged asset (problems logged, see above).
    static Project Instance();
    // Reads a record; problems lists every missing or mistyped block and field.
    static Project FromJson(const Json& json, std::vector<std::string>& problems);
    // The raw record, or nullptr when the asset is missing or unreadable (not logged).
    static Json LoadRaw();
    // Tests: log every problem again from now on.
    static void ForgetLoggedProblems();
};

}  // namespace td
