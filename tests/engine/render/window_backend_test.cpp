/*
 * Checks how SDL mouse and touch events turn into one pointer, and how an open window drives the
 * screen size, the quit request and the GL renderer. The pointer tests need no window: they hand
 * made-up events to an SdlPointer and read the result with Sample, which reports the presses,
 * releases and movement gathered since the previous Sample. The window tests open a window and
 * skip themselves if that fails. The input source, the current renderer and the quit flag are
 * process-wide, so each window test has to hand them back.
 */
#include "engine/app/window_backend.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/input.h"
#include "engine/core/platform_info.h"

namespace td {
namespace {

// SDL_Event is a union, so only the member that belongs to the type is filled in. The device id
// matters to the touch test, which passes SDL_TOUCH_MOUSEID to mark an event as made from a touch.
SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.which = which;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.which = which;
    }
    return e;
}

// Finger coordinates are fractions of the window from 0 to 1, measured from the top left, unlike
// the window units of mouse events.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

TEST(SdlPointer, MouseFeedsThePointerInDrawablePixelsFromTheBottomLeft) {
    SdlPointer p;
    p.SetSizes({400, 300}, {800, 600});  // a high-DPI screen: two pixels per window unit
    PointerFrame f;
    p.HandleEvent(Mouse(SDL_MOUSEMOTION, 100, 50));
    p.Sample(f);
    // At two pixels per unit (100, 50) becomes (200, 100), and the flip to a bottom-left origin
    // turns y into 600 - 100 = 500.
    EXPECT_EQ(f.position, glm::vec2(200, 500));
    EXPECT_FALSE(f.held);
    p.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 100, 50));
    p.HandleEvent(Mouse(SDL_MOUSEMOTION, 110, 60));
    p.Sample(f);
    EXPECT_TRUE(f.pressed);
    EXPECT_TRUE(f.held);
    // The press and the move arrive before one Sample, which must report both. Ten units across
    // are 20 pixels.
    EXPECT_FLOAT_EQ(f.deltaX, 20);
    EXPECT_FLOAT_EQ(f.deltaY, -20) << "down the window is down the screen";
    p.HandleEvent(Mouse(SDL_MOUSEBUTTONUP, 110, 60));
    p.Sample(f);
    EXPECT_TRUE(f.released);
    EXPECT_FALSE(f.held);
    EXPECT_FALSE(f.pressed);
    p.Sample(f);
    EXPECT_FALSE(f.released) << "a release is reported once";
}

TEST(SdlPointer, TouchFeedsTheSamePointerAndItsMouseEchoIsIgnored) {
    SdlPointer p;
    p.SetSizes({400, 300}, {800, 600});
    PointerFrame f;
    p.HandleEvent(Mouse(SDL_MOUSEMOTION, 10, 10));
    p.Sample(f);
    // SDL also sends mouse events made from touches; they must not count twice.
    p.HandleEvent(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f));
    p.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 200, 75, SDL_TOUCH_MOUSEID));
    p.Sample(f);
    EXPECT_TRUE(f.pressed);
    // 0.5 * 800 = 400 across, and 600 - 0.25 * 600 = 450 up. The mouse had been elsewhere, yet the
    // jump to the finger must not count as movement.
    EXPECT_EQ(f.position, glm::vec2(400, 450));
    EXPECT_FLOAT_EQ(f.deltaX, 0) << "landing is not a drag";
    p.HandleEvent(Finger(SDL_FINGERMOTION, 7, 0.6f, 0.25f));
    p.HandleEvent(Mouse(SDL_MOUSEMOTION, 240, 75, SDL_TOUCH_MOUSEID));
    // A second finger is ignored while the first is down.
    p.HandleEvent(Finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f));
    p.HandleEvent(Finger(SDL_FINGERMOTION, 8, 0.9f, 0.1f));
    p.Sample(f);
    // Finger 7 moved by 0.1 of 800 pixels, which is 80. The sweep of finger 8, 0.8 of the width or
    // 640 pixels, must add nothing. The tolerance covers the rounding of 0.6f - 0.5f.
    EXPECT_NEAR(f.deltaX, 80, 1e-3);
    EXPECT_TRUE(f.held);
    p.HandleEvent(Finger(SDL_FINGERUP, 8, 0.9f, 0.1f));
    p.Sample(f);
    EXPECT_TRUE(f.held) << "the second finger lifting does not release the pointer";
    p.HandleEvent(Finger(SDL_FINGERUP, 7, 0.6f, 0.25f));
    p.Sample(f);
    EXPECT_TRUE(f.released);
    EXPECT_FALSE(f.held);
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        if (!m_backend.Open("Tally Dash test", 320, 240, true, &error))
            GTEST_SKIP() << "no window: " << error;
    }
    // Runs after a skipped SetUp too, and after the test that has already closed the window, so
    // Close has to cope with both.
    void TearDown() override {
        m_backend.Close();
        Application::ResetQuit();
    }
    WindowBackend m_backend;
};

TEST_F(WindowTest, TheDrawableSizeDrivesTheScreenAndFollowsResizes) {
    EXPECT_EQ(Input::source(), m_backend.pointer());
    glm::ivec2 size = m_backend.drawableSize();
    EXPECT_GE(size.x, 320);
    EXPECT_EQ(Screen::width(), size.x);
    EXPECT_EQ(Screen::height(), size.y);
    m_backend.SetWindowSize(200, 500);
    // The pump lets the backend take in the resize before the sizes are read again.
    m_backend.PumpEvents();
    glm::ivec2 resized = m_backend.drawableSize();
    // Compares the two pixel-per-unit ratios without dividing: at two pixels a unit, 400 * 320
    // equals 640 * 200.
    EXPECT_EQ(resized.x * 320, size.x * 200) << "same pixels per window unit";
    EXPECT_EQ(resized.y * 240, size.y * 500);
    EXPECT_EQ(Screen::width(), resized.x);
    EXPECT_EQ(m_backend.renderer().target().size, resized);
    std::vector<uint8_t> pixels;
    glm::ivec2 frame;
    ASSERT_TRUE(m_backend.ReadFrame(pixels, frame));
    EXPECT_EQ(frame, resized);
    m_backend.Present();
}

TEST_F(WindowTest, QuitEventsAskTheApplicationToQuit) {
    // Clears a request left by an earlier test, which would otherwise let this one pass without
    // the event.
    Application::ResetQuit();
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    m_backend.PumpEvents();
    EXPECT_TRUE(Application::quitRequested());
}

// The input source points at the pointer inside the backend, so leaving it set after closing would
// outlive its owner.
TEST_F(WindowTest, ClosingGivesUpTheInputSourceAndTheRenderer) {
    m_backend.Close();
    EXPECT_EQ(Input::source(), nullptr);
    EXPECT_EQ(GlRenderer::current(), nullptr);
    EXPECT_FALSE(m_backend.isOpen());
}

TEST(WindowWithoutGL, OpenFailsWithAReason) {
    const char* old = std::getenv("SDL_VIDEODRIVER");
    // Copied because setenv may invalidate the text getenv returned. Afterwards old serves only to
    // tell whether the variable was set.
    std::string saved = old ? old : "";
    setenv("SDL_VIDEODRIVER", "dummy", 1);  // a video driver without any GL
    WindowBackend backend;
    std::string error;
    bool opened = backend.Open("no gl", 100, 100, true, &error);
    // The environment is put back before the expectations, so later tests get their usual video
    // driver whatever the outcome here.
    if (old)
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
    EXPECT_FALSE(opened);
    EXPECT_FALSE(backend.isOpen());
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(GlRenderer::current(), nullptr);
}

}  // namespace
}  // namespace td
