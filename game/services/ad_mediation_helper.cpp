/*
 * Brings up the ad SDK and, once it reports ready, the four ad wrappers. Start passes the
 * project's key to InitMediation, which adopts a local ad policy, subscribes OnSdkInitialized and
 * only then starts the SDK. The wrappers are reached solely through that event, so their Init
 * calls wait for it.
 */
#include "game/services/ad_mediation_helper.h"

#include <nlohmann/json.hpp>

#include "engine/core/field_codecs.h"
#include "engine/core/log.h"
#include "game/data/project.h"
#include "game/frame/startup_services.h"
#include "game/services/banner_ad.h"
#include "game/services/interstitial_ad.h"
#include "game/services/mrec_ad.h"
#include "game/services/rewarded_video_ad.h"
#include "platform/outside_services.h"

namespace td {

namespace {

void AdoptLocalAdPolicy() {
    LocalAdNetwork* net = OutsideServices::LocalAds();
    if (!net || net->policyLocked()) return;
    const Json record = Project::LoadRaw();
    if (!record.is_object()) return;
    auto block = record.find("LocalAdNetwork");
    if (block == record.end()) return;
    // The block is parsed into a copy, so a malformed one leaves the network's own policy
    // untouched even if parsing stopped halfway.
    AdPolicy policy = net->policy();
    std::string error;
    if (AdPolicyFromJson(*block, policy, error))
        net->SetPolicy(policy);
    else
        LogError("Project: LocalAdNetwork is malformed: " + error +
                 "; the local ad network keeps its policy");
}

}  // namespace

void AdMediationHelper::Start() {
    if (!IsSingletonInstance()) return;
    InitMediation(Project::Instance().AdMediationSettings.MediationSdkKey);
}

void AdMediationHelper::InitMediation(const std::string& sdkKey) {
    AdoptLocalAdPolicy();
    AdMediationSdk& sdk = OutsideServices::Ads();
    // One handler, subscribed once however often this runs.
    sdk.OnSdkInitializedEvent +=
        Handler<void(const SdkConfiguration&)>::Bind<&AdMediationHelper::OnSdkInitialized>(this);
    sdk.SetSdkKey(sdkKey);
    // Comes last: the handler must be subscribed and the key set before the SDK starts, or the
    // ready event could be missed.
    sdk.InitializeSdk();
}

void AdMediationHelper::OnSdkInitialized(const SdkConfiguration&) {
    Log(std::string(OutsideServices::Ads().ShortName()) + " SDK 初始化完成 开始初始化广告");
    BannerAD::Instance()->Init();
    InterstitialAD::Instance()->Init();
    RewardedVideoAD::Instance()->Init();
    MrecAD::Instance()->Init();
}

}  // namespace td
