// The narrow way from the game into the Android runtime: the app's current activity and calls
// of Java methods on objects it hands out. On an Android build the JNI bridge is installed by
// default; on other platforms there is none unless one is set (tests set a recording one).
//
// The vibrator uses exactly two calls: activity.getSystemService("vibrator") and
// service.vibrate(long milliseconds).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace td {

// A Java object held by the bridge (a global reference on Android).
class AndroidJavaObject {
  public:
    virtual ~AndroidJavaObject() = default;
    // this.method(String arg) returning an object; nullptr when the call throws or returns null.
    virtual std::shared_ptr<AndroidJavaObject> CallObject(const std::string& method,
                                                          const std::string& arg) = 0;
    // this.method(long arg) returning nothing; false when the call throws.
    virtual bool CallVoid(const std::string& method, int64_t arg) = 0;
};

class AndroidBridge {
  public:
    virtual ~AndroidBridge() = default;
    // The app's current activity; nullptr when there is none.
    virtual std::shared_ptr<AndroidJavaObject> CurrentActivity() = 0;

    // The bridge in use, or nullptr.
    static AndroidBridge* Current();
    // Replaces the bridge; returns the one it replaced.
    static std::shared_ptr<AndroidBridge> Set(std::shared_ptr<AndroidBridge> bridge);
};

#ifdef __ANDROID__
// The JNI bridge.
std::shared_ptr<AndroidBridge> MakeJniAndroidBridge();
#endif

}  // namespace td
