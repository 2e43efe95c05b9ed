/*
 * Turns the SDK's format, error and position enums into fixed texts. Each function returns a
 * string literal, so callers may keep the pointer and must not free it. A value outside the enum
 * still gets a text and never null.
 */
#include "platform/ad_mediation_sdk.h"

namespace td {

const char* AdFormatName(AdFormat format) {
    switch (format) {
        case AdFormat::Rewarded:
            return "rewarded";
        case AdFormat::Interstitial:
            return "interstitial";
        case AdFormat::Banner:
            return "banner";
        case AdFormat::MRec:
            return "mrec";
    }
    // The switch has no default, so compilers that check enum switches can point out a format
    // added without a name; the return covers values cast from elsewhere.
    return "unknown";
}

const char* AdErrorCodeName(AdErrorCode code) {
    switch (code) {
        case AdErrorCode::Unspecified:
            return "Unspecified";
        case AdErrorCode::NoFill:
            return "NoFill";
        case AdErrorCode::AdLoadFailed:
            return "AdLoadFailed";
        case AdErrorCode::AdDisplayFailed:
            return "AdDisplayFailed";
        case AdErrorCode::NetworkError:
            return "NetworkError";
        case AdErrorCode::NoNetwork:
            return "NoNetwork";
        case AdErrorCode::NotInitialized:
            return "NotInitialized";
        case AdErrorCode::FullscreenAdAlreadyShowing:
            return "FullscreenAdAlreadyShowing";
        case AdErrorCode::FullscreenAdNotReady:
            return "FullscreenAdNotReady";
    }
    // A code outside the enum reads the same as Unspecified, so the text alone cannot tell the two
    // apart.
    return "Unspecified";
}

const char* AdViewPositionName(AdViewPosition position) {
    switch (position) {
        case AdViewPosition::TopCenter:
            return "top-center";
        case AdViewPosition::Centered:
            return "centered";
        case AdViewPosition::BottomCenter:
            return "bottom-center";
    }
    return "unknown";
}

}  // namespace td
