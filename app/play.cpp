#include "app/play.h"

#include <SDL.h>

#include <cstdio>
#include <iostream>

#include "engine/app/play_loop.h"
#include "engine/app/window_backend.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/log.h"
#include "engine/core/platform_info.h"
#include "engine/core/time.h"
#include "engine/prefs/player_prefs.h"
#include "game/data/app_data.h"
#include "game/data/user.h"
#include "game/frame/globals.h"
#include "game/gameplay/player/game_center.h"

namespace td {

namespace {

// Until the game screen with its start control and level-end panels is part of the game, a tap
// on the waiting level starts the run, and a tap after the result prepares the next try: the
// next level after a win, the same one after a loss.
void TapToPlay() {
    if (Globals::Instance().gameview() || !Input::GetMouseButtonDown(0)) return;
    GameCenter* center = GameCenter::Existing();
    if (!center) return;
    switch (Globals::Instance().CurGameType()) {
        case GameType::GameReday: center->KSYX(); break;
        case GameType::GameWin: {
            AppData& app = AppData::Instance();
            app.AdvanceLv();
            app.SaveData();
            if (User* user = User::Existing()) {
                ++user->Data()._showLv;
                user->Data().level = user->Data()._showLv;
                user->save();
            }
            center->CSH();
            break;
        }
        case GameType::GameFaile: center->CSH(); break;
        default: break;
    }
}

}  // namespace

int RunPlay(const PlayOptions& o) {
    int w = 450, h = 800;
    if (std::sscanf(o.windowSize.c_str(), "%dx%d", &w, &h) != 2 || w < 100 || h < 100) {
        std::cerr << "tallydash play: --size wants WxH, for example 450x800\n";
        return 2;
    }
    WindowBackend backend;
    std::string error;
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
    Input::SetSource(backend.pointer());
    Screen::SetSize(backend.drawableSize().x, backend.drawableSize().y);
    backend.AttachWorld(host.world());
    Log("window: " + backend.glDescription());

    PlayLoop::Hooks hooks;
    hooks.frame = [&](float dt, float real) {
        host.Frame(dt, real);
        TapToPlay();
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
    while (!Application::quitRequested()) loop.Turn();
    host.Shutdown();
    backend.Close();
    return 0;
}

}  // namespace td
