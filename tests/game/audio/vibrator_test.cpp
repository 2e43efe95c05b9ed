/*
 * Drives the vibrator on three simulated platforms and checks what it sends to each. On desktop
 * its calls end in HandheldVibration, whose count and last length the tests read; on Android they
 * go through a fake Java bridge that writes every call, in order, to one shared log. The fixture
 * swaps the process-wide platform and bridge, so a test picks its platform before it first
 * vibrates, and teardown puts both back. The last two tests enter through Globals instead and show
 * how its two shock calls reach the same vibrator.
 */
#include "game/audio/vibrator.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/platform_info.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/audio/install.h"
#include "game/frame/globals.h"

namespace td::test {
namespace {

// Records the Java calls the vibrator makes.
struct JavaLog {
    std::vector<std::string> calls;
};

// Stands in for the activity and for the service fetched from it. Each call is logged before its
// result is decided, so a lookup that yields nothing still leaves an entry.
class FakeJavaObject : public AndroidJavaObject {
  public:
    FakeJavaObject(std::string name, std::shared_ptr<JavaLog> log, bool hasService = true)
        : m_name(std::move(name)), m_log(std::move(log)), m_hasService(hasService) {}
    std::shared_ptr<AndroidJavaObject> CallObject(const std::string& method,
                                                  const std::string& arg) override {
        m_log->calls.push_back(m_name + "." + method + "(" + arg + ")");
        if (!m_hasService) return nullptr;
        // The returned object takes its name from the argument, so looking up "vibrator" gives an
        // object whose calls log as "vibrator.vibrate(250L)". It shares the log but not
        // m_hasService, which falls back to true.
        return std::make_shared<FakeJavaObject>(arg, m_log);
    }
    bool CallVoid(const std::string& method, int64_t arg) override {
        // The "L" marks the argument as a 64-bit value, so the expected strings pin the integer
        // type as well as the number.
        m_log->calls.push_back(m_name + "." + method + "(" + std::to_string(arg) + "L)");
        return true;
    }

  private:
    std::string m_name;
    std::shared_ptr<JavaLog> m_log;
    bool m_hasService;
};

class FakeBridge : public AndroidBridge {
  public:
    explicit FakeBridge(bool hasService = true) : m_hasService(hasService) {}
    std::shared_ptr<AndroidJavaObject> CurrentActivity() override {
        log->calls.push_back("currentActivity");
        return std::make_shared<FakeJavaObject>("activity", log, m_hasService);
    }
    // Shared with every object the bridge hands out, so one vector holds the order of calls across
    // activity and service.
    std::shared_ptr<JavaLog> log = std::make_shared<JavaLog>();

  private:
    bool m_hasService;
};

class VibratorTest : public ::testing::Test {
  protected:
    VibratorTest() {
        InstallGameAudioComponents();
        Time::Reset();
        world = std::make_unique<World>();
        Globals::ResetForTests();
        HandheldVibration::ResetForTests();
    }
    ~VibratorTest() override {
        // The world goes first, while the test's platform and bridge are still in place; the
        // statics it may have used are reset after it.
        world.reset();
        Globals::ResetForTests();
        Application::SetPlatform(RuntimePlatform::LinuxPlayer);
        AndroidBridge::Set(m_previousBridge);
        HandheldVibration::ResetForTests();
    }
    // Call at most once per test: a second call would overwrite the saved bridge with the first
    // fake, and teardown would then restore that fake.
    std::shared_ptr<FakeBridge> UseAndroid(bool hasService = true) {
        Application::SetPlatform(RuntimePlatform::Android);
        auto bridge = std::make_shared<FakeBridge>(hasService);
        m_previousBridge = AndroidBridge::Set(bridge);
        return bridge;
    }

    std::unique_ptr<World> world;

  private:
    std::shared_ptr<AndroidBridge> m_previousBridge;
};

TEST_F(VibratorTest, VibrationLengths) {
    EXPECT_EQ(int64_t(Vibration::SHORT), 100);
    EXPECT_EQ(int64_t(Vibration::MEDIUM), 250);
    EXPECT_EQ(int64_t(Vibration::LONG), 500);
    EXPECT_EQ(int64_t(Vibration::VERY_LONG), 1000);
}

TEST_F(VibratorTest, OnTheDesktopAVibrationIsLoggedAndCounted) {
    ScopedLogCapture log;
    Vibrator::Instance()->Vibrate(50);
    Vibrator::Instance()->Vibrate(Vibration::LONG);
    EXPECT_EQ(HandheldVibration::count(), 2);
    // Only the latest length is kept, so the 500 of LONG has replaced the 50 of the first call.
    EXPECT_EQ(HandheldVibration::lastMilliseconds(), 500);
    EXPECT_TRUE(log->Contains(LogLevel::Debug, "handheld vibration (50 ms asked)"));
}

TEST_F(VibratorTest, OnAndroidTheServiceIsLookedUpOnceAndAskedForTheLength) {
    auto bridge = UseAndroid();
    Vibrator* v = Vibrator::Instance();
    EXPECT_EQ(v->vibratorService(), nullptr) << "nothing is looked up before the first vibration";
    v->Vibrate(Vibration::MEDIUM);
    v->Vibrate(10);
    v->Vibrate(50);
    // Three vibrations give five entries: the activity and the service lookup come once, then one
    // vibrate call per request. A repeated lookup would show up as extra entries here.
    EXPECT_EQ(bridge->log->calls,
              (std::vector<std::string>{"currentActivity", "activity.getSystemService(vibrator)",
                                        "vibrator.vibrate(250L)", "vibrator.vibrate(10L)",
                                        "vibrator.vibrate(50L)"}));
    EXPECT_NE(v->vibratorService(), nullptr);
    EXPECT_EQ(HandheldVibration::count(), 0);
}

TEST_F(VibratorTest, AnAndroidLookupThatFailsIsTriedAgainNextTime) {
    auto bridge = UseAndroid(false);
    ScopedLogCapture log;
    Vibrator::Instance()->Vibrate(50);
    Vibrator::Instance()->Vibrate(50);
    // A failed lookup is not remembered: the second call goes through activity and lookup again
    // and logs its own message.
    EXPECT_EQ(log->Count("Android vibrator service is not available"), 2u);
    EXPECT_EQ(bridge->log->calls.size(), 4u) << "activity and lookup, twice; no vibrate on nothing";
    EXPECT_EQ(Vibrator::Instance()->vibratorService(), nullptr);
}

TEST_F(VibratorTest, OnIosNoVibrationStarts) {
    auto bridge = UseAndroid();
    // Must follow UseAndroid, which sets the platform to Android itself. The fake bridge stays
    // installed only to prove that nothing calls it.
    Application::SetPlatform(RuntimePlatform::IPhonePlayer);
    Vibrator::Instance()->Vibrate(Vibration::VERY_LONG);
    EXPECT_EQ(HandheldVibration::count(), 0);
    EXPECT_TRUE(bridge->log->calls.empty());
}

TEST_F(VibratorTest, ALengthOfZeroOrLessIsIgnored) {
    auto bridge = UseAndroid();
    Vibrator::Instance()->Vibrate(0);
    Vibrator::Instance()->Vibrate(-5);
    EXPECT_TRUE(bridge->log->calls.empty()) << "the service would reject them";
    // The same check on the desktop path, where an ignored length must leave the count at 0.
    Application::SetPlatform(RuntimePlatform::LinuxPlayer);
    Vibrator::Instance()->Vibrate(0);
    EXPECT_EQ(HandheldVibration::count(), 0);
}

TEST_F(VibratorTest, TheHubsShockAndDebouncedDuanShockReachTheVibrator) {
    Globals& hub = Globals::Instance();
    hub.DuanShock();
    hub.DuanShock();
    EXPECT_EQ(HandheldVibration::count(), 1) << "twice in one frame vibrates once";
    EXPECT_EQ(HandheldVibration::lastMilliseconds(), 10);
    // The window runs on the time passed to Update: 0.05 s after the first DuanShock the call is
    // dropped, and the second step brings the total to 0.1 s, which is already enough.
    hub.Update(0.05f);
    hub.DuanShock();
    EXPECT_EQ(HandheldVibration::count(), 1) << "still inside the 0.1 s window";
    hub.Update(0.05f);
    hub.DuanShock();
    EXPECT_EQ(HandheldVibration::count(), 2) << "0.1 s later it vibrates again";
    hub.Shock();
    hub.Shock();
    EXPECT_EQ(HandheldVibration::count(), 4) << "Shock is never debounced";
    EXPECT_EQ(HandheldVibration::lastMilliseconds(), 50);
    ASSERT_NE(Vibrator::Existing(), nullptr) << "the hub made the vibrator on first use";
}

TEST_F(VibratorTest, OnAndroidTheHubsShockAsksTheServiceForFiftyMilliseconds) {
    auto bridge = UseAndroid();
    Globals::Instance().Shock();
    Globals::Instance().DuanShock();
    // A fatal check, since the lines below index into the vector. Entries 0 and 1 are the activity
    // and the lookup, so the vibrations start at index 2. The second one arrives although no time
    // has passed, so Shock does not open the window that holds back DuanShock.
    ASSERT_EQ(bridge->log->calls.size(), 4u);
    EXPECT_EQ(bridge->log->calls[2], "vibrator.vibrate(50L)");
    EXPECT_EQ(bridge->log->calls[3], "vibrator.vibrate(10L)");
}

}  // namespace
}  // namespace td::test
