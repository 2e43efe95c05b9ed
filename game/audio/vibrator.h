// Vibrator: makes the phone vibrate for a number of milliseconds. A scene singleton; the game
// reaches it only through the hub's Shock (50 ms) and DuanShock (10 ms, debounced), which this
// module wires to it, and only while the player's vibration switch is on (the callers check it).
//
// Where the vibration goes depends on the platform the game runs as:
//  - Android: the "vibrator" system service, looked up through the Android bridge on the first
//    vibration and kept; each vibration calls its "vibrate" with the length as a 64-bit integer;
//  - iOS: nothing;
//  - anything else: the device's plain handheld vibration. A desktop has none, so it is written
//    as a debug line and counted (HandheldVibration), which is what tests and the state dump read.
// A length of zero or less asks for nothing and is ignored (the Android service rejects it).
#pragma once
#include <cstdint>
#include <memory>

#include "game/audio/android_bridge.h"
#include "game/frame/mono_singleton.h"

namespace td {

// Lengths in milliseconds.
enum class Vibration : int64_t { SHORT = 100, MEDIUM = 250, LONG = 500, VERY_LONG = 1000 };

// The generic handheld vibration of the device; on a desktop it is logged and counted.
class HandheldVibration {
  public:
    static void Vibrate(int64_t milliseconds);
    static int64_t count() { return s_count; }
    // The length asked for by the latest vibration (the device decides the real one).
    static int64_t lastMilliseconds() { return s_lastMilliseconds; }
    static void ResetForTests() {
        s_count = 0;
        s_lastMilliseconds = 0;
    }

  private:
    static inline int64_t s_count = 0;
    static inline int64_t s_lastMilliseconds = 0;
};

class Vibrator : public MonoSingleton<Vibrator> {
    TD_COMPONENT(Vibrator, MonoSingleton<Vibrator>)

  public:
    void Vibrate(int64_t milliseconds);
    void Vibrate(Vibration vibration) { Vibrate(static_cast<int64_t>(vibration)); }

    // The Android service once it has been looked up.
    AndroidJavaObject* vibratorService() const { return _vibrator.get(); }

  private:
    void VibrateAndroid(int64_t milliseconds);

    std::shared_ptr<AndroidJavaObject> _vibrator;
};

}  // namespace td
