#include "game/services/social_sdk_helper.h"

#include "game/frame/startup_services.h"
#include "platform/outside_services.h"

namespace td {

void SocialSdkHelper::Awake() {
    MonoSingleton::Awake();
    if (!IsSingletonInstance()) return;
    OutsideServices::Social().Initialize();
}

}  // namespace td
