// SocialSdkHelper: initialises the social SDK when it is created (by the start-up task), with
// no callbacks. It has nothing else to do.
#pragma once
#include "game/frame/mono_singleton.h"

namespace td {

class SocialSdkHelper : public MonoSingleton<SocialSdkHelper> {
    TD_COMPONENT(SocialSdkHelper, MonoSingleton<SocialSdkHelper>)
  protected:
    void Awake() override;
};

}  // namespace td
