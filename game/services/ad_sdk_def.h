// ADSdkDef: names the ad SDK in the ad events the wrappers send to analytics. Stored as int.
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include "platform/ad_mediation_sdk.h"

namespace td {

enum class ADSdkDef { None = 0, MediationSdk = 1 };

// "None", or the ad-mediation SDK's short name.
inline const char* ADSdkDefText(ADSdkDef def) {
    return def == ADSdkDef::MediationSdk ? kMediationSdkShortName : "None";
}

}  // namespace td
