/*
 * Requests enter through the service that AddVibrationService installs, pass to the scene's
 * Vibrator when a world exists, and are routed there by platform. Failures on the way end in a log
 * line; the caller is not told.
 */
#include "game/audio/vibrator.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/platform_info.h"
#include "engine/core/field_codecs.h"
#include "engine/core/world.h"
#include "game/audio/install.h"
#include "game/frame/globals.h"

namespace td {

void HandheldVibration::Vibrate(int64_t milliseconds) {
    ++s_count;
    s_lastMilliseconds = milliseconds;
    LogDebug("Vibrator: handheld vibration (" + std::to_string(milliseconds) + " ms asked)");
}

void Vibrator::Vibrate(int64_t milliseconds) {
    // Checked before the platform switch, so an ignored request also leaves HandheldVibration's
    // count and last length as they were.
    if (milliseconds <= 0) {
        LogDebug("Vibrator: ignored a vibration of " + std::to_string(milliseconds) + " ms");
        return;
    }
    switch (Application::platform()) {
        case RuntimePlatform::Android:
            VibrateAndroid(milliseconds);
            break;
        case RuntimePlatform::IPhonePlayer:
            break;
        default:
            HandheldVibration::Vibrate(milliseconds);
            break;
    }
}

void Vibrator::VibrateAndroid(int64_t milliseconds) {
    // The lookup runs bridge, activity, service; a null at any step leaves _vibrator empty and
    // ends in the same error line. Once found, the service is kept even when a later vibrate call
    // fails.
    if (!_vibrator) {
        AndroidBridge* bridge = AndroidBridge::Current();
        std::shared_ptr<AndroidJavaObject> activity = bridge ? bridge->CurrentActivity() : nullptr;
        if (activity) _vibrator = activity->CallObject("getSystemService", "vibrator");
        // Not kept when the lookup failed: the next vibration tries again.
        if (!_vibrator) {
            LogError("Vibrator: the Android vibrator service is not available");
            return;
        }
    }
    if (!_vibrator->CallVoid("vibrate", milliseconds))
        LogError("Vibrator: vibrate(" + std::to_string(milliseconds) + ") failed");
}

namespace {

// The hub's vibration seam: Shock and DuanShock end here.
class VibratorService : public IVibrationService {
  public:
    void Vibrate(int64_t milliseconds) override {
        // Tested before Instance() because Vibrator belongs to a scene. A request made without a
        // world is dropped, not queued.
        if (!World::CurrentOrNull()) {
            LogDebug("Vibrator: no scene to vibrate from (" + std::to_string(milliseconds) + " ms)");
            return;
        }
        Vibrator::Instance()->Vibrate(milliseconds);
    }
};

}  // namespace

void AddVibrationService() {
    Globals::SetVibrationService(std::make_shared<VibratorService>());
}

}  // namespace td
