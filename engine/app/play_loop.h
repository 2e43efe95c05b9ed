// PlayLoop: one turn of the game window's frame loop, with the habits a desktop game keeps.
//
//  - The game pauses when its window is hidden, minimised or loses the focus, and when a phone
//    says the app will go to the background: no frame runs, so game time stands still, and the
//    leave hook runs once (the game saves its progress and holds its sounds). When the window
//    is back the return hook runs and frames go on from where they stopped; the time spent away
//    is not handed to the next frame.
//  - While paused the loop sleeps in the window's event queue instead of spinning.
//  - Frames are capped at the game's target frame rate, and at 60 frames a second while no
//    target is set yet (start-up), on top of the window's vsync.
//
//     PlayLoop loop(backend, {.frame = [&](float dt, float real) { host.Frame(dt, real); },
//                             .leave = [] { save(); }, .back = [] {}});
//     while (!Application::quitRequested()) loop.Turn();
#pragma once
#include <chrono>
#include <functional>

namespace td {

class WindowBackend;

class PlayLoop {
  public:
    using Clock = std::chrono::steady_clock;
    struct Hooks {
        std::function<void(float dt, float realDt)> frame;  // one game frame (and its drawing)
        std::function<void()> leave;                        // the game was just paused
        std::function<void()> back;                         // and has just come back
    };
    static constexpr int kStartUpFrameRate = 60;
    static constexpr float kLongestFrame = 0.1f;  // a stall is never handed on as more than this

    PlayLoop(WindowBackend& backend, Hooks hooks);

    // Pumps the window's events, then runs one frame when the game is on screen and sleeps to
    // the frame cap; while paused it waits for an event (up to waitMs). True when a frame ran.
    bool Turn(int waitMs = 100);
    // The same turn without ever sleeping or waiting, for hosts that call it once per screen
    // refresh themselves (the browser's animation frames): a paused game just returns.
    bool Step();
    bool paused() const { return m_paused; }
    // How many times the game was paused.
    int leaves() const { return m_leaves; }

  private:
    bool Run(bool wait, int waitMs);

    WindowBackend& m_backend;
    Hooks m_hooks;
    bool m_paused = false;
    bool m_haveLast = false;
    int m_leaves = 0;
    Clock::time_point m_last;
};

}  // namespace td
