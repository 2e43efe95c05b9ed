/*
 * Turn and Step both go through Run, which pumps events first and then either pauses or runs one
 * frame. m_paused lets leave and back run once per change, and back runs before the next frame
 * hook.
 */
#include "engine/app/play_loop.h"

#include <algorithm>
#include <thread>

#include "engine/app/window_backend.h"
#include "engine/core/time.h"

namespace td {

PlayLoop::PlayLoop(WindowBackend& backend, Hooks hooks) : m_backend(backend), m_hooks(std::move(hooks)) {}

bool PlayLoop::Turn(int waitMs) {
    return Run(true, waitMs);
}

bool PlayLoop::Step() {
    return Run(false, 0);
}

bool PlayLoop::Run(bool wait, int waitMs) {
    m_backend.PumpEvents();
    bool onScreen = m_backend.onScreen();
    if (!onScreen) {
        if (!m_paused) {
            m_paused = true;
            ++m_leaves;
            if (m_hooks.leave) m_hooks.leave();
        }
        if (wait) m_backend.WaitForEvent(waitMs);
        return false;
    }
    if (m_paused) {
        m_paused = false;
        m_haveLast = false;  // the time away is not a frame's time
        if (m_hooks.back) m_hooks.back();
    }
    Clock::time_point now = Clock::now();
    int fps = Time::targetFrameRate() > 0 ? Time::targetFrameRate() : kStartUpFrameRate;
    // The first frame and the first after a pause have no earlier time to measure from, so they
    // count as one target frame, 1/60 s at 60 fps.
    float real = m_haveLast ? std::chrono::duration<float>(now - m_last).count() : 1.f / float(fps);
    m_last = now;
    m_haveLast = true;
    // A long stall (window dragged, debugger) must not fling the runner down the road.
    float dt = std::min(real, kLongestFrame);
    if (m_hooks.frame) m_hooks.frame(dt, real);
    // The wait counts from the frame's start, so its own work is included: 16666 us at 60 fps.
    if (wait) std::this_thread::sleep_until(now + std::chrono::microseconds(1000000 / fps));
    return true;
}

}  // namespace td
