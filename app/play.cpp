#include "app/play.h"

#include <SDL.h>

#include <cstdio>
#include <iostream>

#include "engine/app/play_loop.h"
#include "engine/app/window_backend.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/log.h"
#include "engine/core/platform_info.h"
#include "engine/core/stop_signal.h"
#include "engine/core/time.h"
#include "engine/prefs/player_prefs.h"
#include "game/data/app_data.h"
#include "game/data/user.h"

namespace td {

int RunPlay(const PlayOptions& o) {
    int w = 450, h = 800;
    if (std::sscanf(o.windowSize.c_str(), "%dx%d", &w, &h) != 2 || w < 100 || h < 100) {
        std::cerr << "tallydash play: --size wants WxH, for example 450x800\n";
        return 2;
    }
    std::string error;
    if (!CheckHostOptions(o.host, error)) {
        std::cerr << "tallydash play: " << error << "\n";
        return 2;
    }
    WindowBackend backend;
    if (!backend.Open("Tally Dash", w, h, false, &error)) {
        std::cerr << "tallydash play: cannot open the game window: " << error << "\n";
        return 1;
    }
    HostOptions hostOptions = o.host;
    hostOptions.headless = false;
    hostOptions.screenWidth = backend.drawableSize().x;
    hostOptions.screenHeight = backend.drawableSize().y;
    GameHost host;
    if (!host.Start(hostOptions, error)) {
        std::cerr << "tallydash play: " << error << "\n";
        host.Shutdown();
        return 1;
    }
    // The window's pointer (mouse and touch) drives the game; the host's scripted one rests.
    host.SetPointerSource(backend.pointer());
    Screen::SetSize(backend.drawableSize().x, backend.drawableSize().y);
    backend.AttachWorld(host.world());
    Log("window: " + backend.glDescription());

    // Installed after the window opened, so that these handlers, not the window library's,
    // answer SIGTERM and SIGINT: the game ends as if closed and exits with 128 + the signal.
    StopSignal::Reset();
    StopSignal::Install();
    PlayLoop::Hooks hooks;
    // The frame runs the level loop too: a tap starts the run or, after the result, prepares
    // the next try (GameCenter).
    hooks.frame = [&](float dt, float real) {
        host.Frame(dt, real);
        backend.Present();
    };
    // Hidden, minimised, out of focus or sent to the background: the game stands still, its
    // progress is on disk and its sounds wait.
    hooks.leave = [] {
        Log("window: off screen, the game is paused");
        AppData::Instance().SaveData();
        if (User* user = User::Existing()) user->save();
        PlayerPrefs::Save();
        AudioMixer::SetOutputPaused(true);
    };
    hooks.back = [] {
        Log("window: back on screen, the game goes on");
        AudioMixer::SetOutputPaused(false);
    };
    PlayLoop loop(backend, std::move(hooks));
    while (!Application::quitRequested() && !StopSignal::Received()) loop.Turn();
    const int signal = StopSignal::Received();
    if (signal) Log("play: stopped by signal " + std::to_string(signal) + "; the stores are committed");
    host.Shutdown();
    backend.Close();
    StopSignal::Uninstall();
    return signal ? 128 + signal : 0;
}

}  // namespace td
