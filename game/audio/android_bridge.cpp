/*
 * Keeps one bridge for the whole process in a function-local static, built on first use; reading
 * and replacing both go through it.
 */
#include "game/audio/android_bridge.h"

#include <utility>

namespace td {
namespace {

std::shared_ptr<AndroidBridge>& Slot() {
#ifdef __ANDROID__
    static std::shared_ptr<AndroidBridge> bridge = MakeJniAndroidBridge();
#else
    static std::shared_ptr<AndroidBridge> bridge;
#endif
    return bridge;
}

}  // namespace

AndroidBridge* AndroidBridge::Current() {
    return Slot().get();
}

std::shared_ptr<AndroidBridge> AndroidBridge::Set(std::shared_ptr<AndroidBridge> bridge) {
    // The caller receives the previous bridge and can put it back later.
    return std::exchange(Slot(), std::move(bridge));
}

}  // namespace td
