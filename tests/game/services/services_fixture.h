// Shared set-up of the services tests: a fresh world, a fresh local set of outside services
// (memory-only event store), a stored-preferences file of the test's own, and an asset
// overlay holding the test's own project settings record. Frame() runs one frame the way the
// host does: the outside services' answers first, then the world's tick.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/asset_database.h"
#include "engine/core/log.h"
#include "engine/core/platform_info.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/prefs/player_prefs.h"
#include "game/data/install.h"
#include "game/data/project.h"
#include "game/data/user.h"
#include "game/frame/install.h"
#include "game/services/install.h"
#include "platform/install.h"
#include "platform/network.h"
#include "platform/outside_services.h"
#include "support/frame_steps.h"

namespace td::test {

namespace fs = std::filesystem;

// Distinctive values, so a test can look for them in the log and the event store.
inline constexpr const char* kSdkKey = "SECRET-SDK-KEY-7731";
inline constexpr const char* kAppToken = "SECRET-APP-TOKEN-5512";
inline constexpr const char* kGameKey = "SECRET-GAME-KEY-9904";
inline constexpr const char* kSecretKey = "SECRET-ANALYTICS-8812";
inline constexpr const char* kRewardedUnit = "unit-rewarded";
inline constexpr const char* kInterstitialUnit = "unit-interstitial";
inline constexpr const char* kBannerUnit = "unit-banner";
inline constexpr const char* kMRecUnit = "unit-mrec";

inline Json TestProjectRecord() {
    return Json::parse(std::string(R"({
      "Setting": {"GameName": "TallyTest", "PackageName": "com.tally.test", "SocialAppId": "social-1",
                  "AttributionAppToken": ")") +
                       kAppToken + R"(", "AdNetworkAppId": "net-1", "ServiceAppId": "svc-1",
                  "AnalyticsGameKey": ")" +
                       kGameKey + R"(", "AnalyticsSecretKey": ")" + kSecretKey + R"("},
      "AdMediationSettings": {"QualityServiceEnabled": false, "MediationSdkKey": ")" +
                       kSdkKey + R"(",
                  "ConsentFlowEnabled": false, "ConsentFlowPrivacyPolicyUrl": "https://example.com/p",
                  "ConsentFlowTermsOfServiceUrl": "https://example.com/t",
                  "InterstitialAdUnitId": ")" +
                       kInterstitialUnit + R"(", "RewardedAdUnitId": ")" + kRewardedUnit + R"(",
                  "RewardedInterstitialAdUnitId": "unit-ri", "BannerAdUnitId": ")" +
                       kBannerUnit + R"(",
                  "MRecAdUnitId": ")" +
                       kMRecUnit + R"("}
    })");
}

// The modules the fixture uses, installed before its members replace any factory: the frame,
// the profile, the services and the platform's hooks and commands.
struct ServicesTestModules {
    ServicesTestModules() {
        InstallFrameComponents();
        InstallDataComponents();
        InstallServicesComponents();
        InstallPlatformComponents();
    }
};

class ServicesTest : public ::testing::Test, private ServicesTestModules, public FrameSteps<ServicesTest> {
  public:
    // One frame the way the host runs it: the outside services' answers, then the tick.
    void StepFrame(float dt) {
        OutsideServices::Pump();
        world->Tick(dt);
    }

  protected:
    ServicesTest() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir = fs::temp_directory_path() / ("td_services_" + std::to_string(getpid()) + "_" + name);
        fs::remove_all(dir);
        fs::create_directories(dir / "assets");
        Time::Reset();
        Application::SetPlatform(RuntimePlatform::LinuxPlayer);
        SetNetworkReachable(true);
        PlayerPrefs::Open(PrefsFileIn(dir.string()));
        AssetDatabase::ClearOverlays();
        AssetDatabase::SetRoot(TD_SOURCE_ASSET_ROOT);
        AssetDatabase::AddOverlay((dir / "assets").string());
        WriteProject(TestProjectRecord());
        Project::ForgetLoggedProblems();
        services.emplace();
        world = std::make_unique<World>();
    }
    ~ServicesTest() override {
        world.reset();
        services.reset();
        PlayerPrefs::Close();
        AssetDatabase::ClearOverlays();
        AssetDatabase::SetRoot(TD_SOURCE_ASSET_ROOT);
        Application::SetPlatform(RuntimePlatform::LinuxPlayer);
        SetNetworkReachable(true);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void WriteProject(const Json& record) { WriteText(dir / "assets" / "Project.asset", record.dump(2)); }
    void RemoveProject() { fs::remove(dir / "assets" / "Project.asset"); }
    static void WriteText(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    LocalServices& local() { return **services; }
    LocalAdNetwork& net() { return local().ads; }
    void SetPolicy(AdFillMode mode, AdSettle settle = AdSettle::Manual, double initDelay = 1.0,
                   double fillTime = 0.5) {
        AdPolicy p;
        p.mode = mode;
        p.settle = settle;
        p.initDelay = initDelay;
        p.fillTime = fillTime;
        net().SetPolicy(p);
    }

    static constexpr float kDt = kFrame;
    void Frame() { StepFrame(kDt); }

    // The events the local analytics and attribution have recorded (the store is memory-only).
    std::vector<EventRecord> Events(const std::string& kind = "") {
        std::vector<EventRecord> out;
        for (auto& e : local().store.Queued())
            if (kind.empty() || e.kind == kind) out.push_back(e);
        return out;
    }
    // "Action Type placement" of every ad event, in order.
    std::vector<std::string> AdEvents() {
        std::vector<std::string> out;
        for (auto& e : Events("ad"))
            out.push_back(e.name + " " + e.text1.value_or("") + " " + e.text3.value_or(""));
        return out;
    }

    ScopedLogCapture log;
    fs::path dir;
    std::optional<ScopedLocalServices> services;
    std::unique_ptr<World> world;
};

}  // namespace td::test
