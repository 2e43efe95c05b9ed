/*
 * Opens the window, starts the host on the window's real pixel size and loops until the game asks
 * to quit: pump events, measure the time, run a frame, present, sleep off the rest. It returns 2
 * for a bad --size and 1 when the window or the host cannot start.
 */
#include "app/play.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "engine/app/window_backend.h"
#include "engine/core/log.h"
#include "engine/core/platform_info.h"
#include "engine/core/time.h"

namespace td {


int RunPlay(const PlayOptions& o) {
    int w = 450, h = 800;
    if (std::sscanf(o.windowSize.c_str(), "%dx%d", &w, &h) != 2 || w < 100 || h < 100) {
        std::cerr << "tallydash play: --size wants WxH, for example 450x800\n";
        return 2;
    }
    // Declared before the host, so it is destroyed after it on every return path.
    WindowBackend backend;
    std::string error;
    if (!backend.Open("Tally Dash", w, h, false, &error)) {
        std::cerr << "tallydash play: cannot open the game window: " << error << "\n";
        return 1;
    }
    HostOptions hostOptions = o.host;
    hostOptions.headless = false;
    // The drawable can be larger than the window asked for: on a display scaled by 2, 450x800 may
    // give 900x1600.
    hostOptions.screenWidth = backend.drawableSize().x;
    hostOptions.screenHeight = backend.drawableSize().y;
    GameHost host;
    if (!host.Start(hostOptions, error)) {
        std::cerr << "tallydash play: " << error << "\n";
        host.Shutdown();
        return 1;
    }
    // The window's pointer (mouse and touch) drives the game; the host's scripted one rests.
    Input::SetSource(backend.pointer());
    Screen::SetSize(backend.drawableSize().x, backend.drawableSize().y);
    backend.AttachWorld(host.world());
    Log("window: " + backend.glDescription());

    using Clock = std::chrono::steady_clock;
    // Taken after loading, so the first frame does not count the start-up time.
    auto last = Clock::now();
    while (!Application::quitRequested()) {
        backend.PumpEvents();
        auto now = Clock::now();
        float real = std::chrono::duration<float>(now - last).count();
        last = now;
        // A long stall (window dragged, debugger) must not fling the runner down the road.
        float dt = std::min(real, 0.1f);
        // After a stall of 0.25 s, dt is 0.1 while real stays 0.25.
        host.Frame(dt, real);
        backend.Present();
        int fps = Time::targetFrameRate();
        if (fps > 0) {
            // Counted from this frame's start, not its end: at 60 fps a frame lasts 16666
            // microseconds, so 6 ms of work leaves about 10.7 ms of sleep. A late frame does not
            // sleep.
            auto frameEnd = now + std::chrono::microseconds(1000000 / fps);
            std::this_thread::sleep_until(frameEnd);
        }
    }
    // The world goes while the window is still open.
    host.Shutdown();
    backend.Close();
    return 0;
}

}  // namespace td
