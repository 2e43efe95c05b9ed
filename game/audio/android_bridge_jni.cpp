// The JNI form of the Android bridge, over SDL's access to the Java VM and the activity.
#ifdef __ANDROID__
#include <SDL_system.h>
#include <jni.h>

#include "game/audio/android_bridge.h"

namespace td {
namespace {

JNIEnv* Env() {
    return static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
}

// Clears a pending Java exception; true when there was one.
bool Threw(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    // Most JNI calls are not allowed while an exception is pending, so it is cleared before the
    // caller goes on.
    env->ExceptionClear();
    return true;
}

class JniObject : public AndroidJavaObject {
  public:
    // A local reference is tied to its thread and native call; the global one lets this object
    // outlive both.
    JniObject(JNIEnv* env, jobject local) : m_object(env->NewGlobalRef(local)) {}
    ~JniObject() override {
        // A JNIEnv belongs to one thread, so it is fetched again here rather than kept from the
        // constructor.
        if (JNIEnv* env = Env()) env->DeleteGlobalRef(m_object);
    }
    JniObject(const JniObject&) = delete;
    JniObject& operator=(const JniObject&) = delete;

    std::shared_ptr<AndroidJavaObject> CallObject(const std::string& method,
                                                  const std::string& arg) override {
        JNIEnv* env = Env();
        if (!env) return nullptr;
        jclass cls = env->GetObjectClass(m_object);
        // The signature must match exactly: one String in, an Object out. A failed lookup leaves
        // an exception pending, which Threw clears below.
        jmethodID id = env->GetMethodID(cls, method.c_str(), "(Ljava/lang/String;)Ljava/lang/Object;");
        env->DeleteLocalRef(cls);
        if (Threw(env) || !id) return nullptr;
        jstring jarg = env->NewStringUTF(arg.c_str());
        jobject result = env->CallObjectMethod(m_object, id, jarg);
        env->DeleteLocalRef(jarg);
        // The exception check comes first, so that a throwing call does not leave its exception
        // pending for the next JNI call.
        if (Threw(env) || !result) return nullptr;
        auto out = std::make_shared<JniObject>(env, result);
        // The new object already holds its own global reference, so the local one can go.
        env->DeleteLocalRef(result);
        return out;
    }

    bool CallVoid(const std::string& method, int64_t arg) override {
        JNIEnv* env = Env();
        if (!env) return false;
        jclass cls = env->GetObjectClass(m_object);
        // (J)V means one Java long and no result; a method declared with an int would not be
        // found.
        jmethodID id = env->GetMethodID(cls, method.c_str(), "(J)V");
        env->DeleteLocalRef(cls);
        if (Threw(env) || !id) return false;
        env->CallVoidMethod(m_object, id, jlong(arg));
        return !Threw(env);
    }

  private:
    jobject m_object;
};

class JniBridge : public AndroidBridge {
  public:
    std::shared_ptr<AndroidJavaObject> CurrentActivity() override {
        JNIEnv* env = Env();
        auto activity = static_cast<jobject>(SDL_AndroidGetActivity());
        if (!env || !activity) return nullptr;
        auto out = std::make_shared<JniObject>(env, activity);
        // SDL returns the activity as a new local reference that the caller has to release.
        env->DeleteLocalRef(activity);
        return out;
    }
};

}  // namespace

std::shared_ptr<AndroidBridge> MakeJniAndroidBridge() {
    return std::make_shared<JniBridge>();
}

}  // namespace td
#endif
