// The window's frame loop: off screen (hidden, minimised, out of focus, sent to the background)
// the game stands still and is told once; back on screen it goes on without the time away.
#include "engine/app/play_loop.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <thread>

#include "engine/app/window_backend.h"
#include "engine/core/platform_info.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace td {
namespace {

// SDL copies the event into its queue, so the local may go out of scope at once; the tests look
// for its effect after the next Turn.
void PushWindowEvent(uint8_t event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    SDL_PushEvent(&e);
}

// Application events are told apart by their type alone, unlike window events, which carry a
// second code in window.event.
void PushAppEvent(uint32_t type) {
    SDL_Event e{};
    e.type = type;
    SDL_PushEvent(&e);
}

class PlayLoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Time::Reset();
        std::string error;
        // Without a display the test is skipped instead of failed. TearDown still runs after a
        // skip, so Close is also called on a backend that did not open.
        if (!m_backend.Open("Tally Dash test", 320, 240, true, &error))
            GTEST_SKIP() << "no window: " << error;
    }
    void TearDown() override {
        m_backend.Close();
        // The quit request and the clock are static, so they are reset here to keep them from
        // reaching the next test.
        Application::ResetQuit();
        Time::Reset();
    }
    WindowBackend m_backend;
};

TEST_F(PlayLoopTest, OffScreenTheGameTimeStandsStillAndBackOnScreenItGoesOnWithoutTheTimeAway) {
    World world;
    int leaves = 0, backs = 0;
    std::vector<float> dts;
    PlayLoop loop(m_backend, {[&](float dt, float real) {
                                  dts.push_back(dt);
                                  world.Tick(dt, real);
                              },
                              [&] { ++leaves; }, [&] { ++backs; }});

    // Opened hidden: nothing runs until the window is shown.
    EXPECT_FALSE(loop.Turn(1));
    EXPECT_TRUE(loop.paused());
    EXPECT_EQ(Time::frameCount(), 0u);
    PushWindowEvent(SDL_WINDOWEVENT_SHOWN);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_TRUE(loop.Turn());
    EXPECT_TRUE(loop.Turn());
    EXPECT_GT(Time::timeAsDouble(), 0);

    // One way off screen and the matching way back; the loop below runs the same checks on each
    // pair.
    struct Away {
        const char* what;
        std::function<void()> leave, back;
    };
    const Away aways[] = {
        {"hidden", [] { PushWindowEvent(SDL_WINDOWEVENT_HIDDEN); },
         [] { PushWindowEvent(SDL_WINDOWEVENT_SHOWN); }},
        {"minimised", [] { PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED); },
         [] { PushWindowEvent(SDL_WINDOWEVENT_RESTORED); }},
        {"out of focus", [] { PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST); },
         [] { PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED); }},
        {"in the background", [] { PushAppEvent(SDL_APP_WILLENTERBACKGROUND); },
         [] { PushAppEvent(SDL_APP_DIDENTERFOREGROUND); }},
    };
    int expectedLeaves = 1;  // opened hidden, it started paused
    for (const Away& away : aways) {
        double before = Time::timeAsDouble();
        uint64_t frames = Time::frameCount();
        int backsBefore = backs;
        away.leave();
        // Several turns pass while away, so a loop that reported the leave on each turn would fail
        // the count below.
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(loop.Turn(1)) << away.what;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_FALSE(loop.Turn(1)) << away.what;
        // Compared exactly, without a tolerance: a paused clock must not advance at all.
        EXPECT_EQ(Time::timeAsDouble(), before) << away.what << ": game time went on";
        EXPECT_EQ(Time::frameCount(), frames) << away.what;
        // The start already counted one leave, so the four cases expect 2, 3, 4 and 5.
        EXPECT_EQ(leaves, ++expectedLeaves) << away.what << ": told once";
        EXPECT_EQ(backs, backsBefore) << away.what;

        away.back();
        // Emptied just before the turn, so that dts[0] is the first frame after the return.
        dts.clear();
        EXPECT_TRUE(loop.Turn()) << away.what;
        EXPECT_EQ(backs, backsBefore + 1) << away.what;
        ASSERT_EQ(dts.size(), 1u);
        // The sleep alone lasted 0.15 s, three times this limit, so a frame that included it could
        // not pass.
        EXPECT_LT(dts[0], 0.05f) << away.what << ": the time away was handed to the first frame back";
        EXPECT_GT(Time::timeAsDouble(), before) << away.what;
    }
}

TEST_F(PlayLoopTest, FramesAreCappedWhileNoFrameRateIsSet) {
    // The default cap applies only without a target rate, so a rate left set would make this test
    // meaningless.
    ASSERT_LE(Time::targetFrameRate(), 0);
    // The window opens hidden; without these two events the loop would stay paused and count no
    // frames.
    PushWindowEvent(SDL_WINDOWEVENT_SHOWN);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    int frames = 0;
    PlayLoop loop(m_backend, {[&](float, float) { ++frames; }, nullptr, nullptr});
    auto start = PlayLoop::Clock::now();
    while (PlayLoop::Clock::now() - start < std::chrono::milliseconds(250)) loop.Turn();
    // 60 a second would be 15; an uncapped loop makes thousands.
    EXPECT_LE(frames, 20);
    // The lower bound catches a loop that hardly runs, and leaves a slow machine room: a quarter
    // of a second at 60 a second gives 15.
    EXPECT_GE(frames, 5);
}

}  // namespace
}  // namespace td
