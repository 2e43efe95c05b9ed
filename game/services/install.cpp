/*
 * Registers the service components and four start-up services. The ComponentRegistry entries cover
 * the helpers and the three ad wrappers; AddStartupService then ties ad mediation, analytics,
 * attribution and the social SDK to their StartupService steps. The ad wrappers get no step of
 * their own here, because their Init() belongs to the ad-mediation start-up.
 */
#include "game/services/install.h"

#include "engine/core/field_codecs.h"
#include "engine/core/reflect.h"
#include "game/frame/startup_services.h"
#include "game/services/ad_mediation_helper.h"
#include "game/services/analytics_helper.h"
#include "game/services/attribution_helper.h"
#include "game/services/banner_ad.h"
#include "game/services/interstitial_ad.h"
#include "game/services/mrec_ad.h"
#include "game/services/rewarded_video_ad.h"
#include "game/services/social_sdk_helper.h"

namespace td {

void InstallServicesComponents() {
    ComponentRegistry::Add<AdMediationHelper>();
    ComponentRegistry::Add<AnalyticsHelper>();
    ComponentRegistry::Add<AttributionHelper>();
    ComponentRegistry::Add<BannerAD>();
    ComponentRegistry::Add<InterstitialAD>();
    ComponentRegistry::Add<MrecAD>();
    ComponentRegistry::Add<RewardedVideoAD>();
    ComponentRegistry::Add<SocialSdkHelper>();
    AddStartupService<AdMediationHelper>(StartupService::AdMediation);
    AddStartupService<AnalyticsHelper>(StartupService::Analytics);
    AddStartupService<AttributionHelper>(StartupService::Attribution);
    AddStartupService<SocialSdkHelper>(StartupService::SocialSdk);
}

}  // namespace td
