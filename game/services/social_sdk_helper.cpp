/*
 * Initialises the social SDK from the singleton's Awake; a duplicate component returns first, so
 * it does not initialise again.
 */
#include "game/services/social_sdk_helper.h"

#include "engine/core/field_codecs.h"
#include "game/frame/startup_services.h"
#include "platform/outside_services.h"

namespace td {

void SocialSdkHelper::Awake() {
    MonoSingleton::Awake();
    if (!IsSingletonInstance()) return;
    OutsideServices::Social().Initialize();
}

}  // namespace td
