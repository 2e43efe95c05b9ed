// tallydash in the browser: the page's canvas is the game's window, and the browser's animation
// frames turn the play loop (a hidden tab gets none, and the game stands still as it does when
// its desktop window is minimised).
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "app/game_host.h"
#include "engine/app/play_loop.h"
#include "engine/app/window_backend.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/log.h"
#include "engine/core/platform_info.h"
#include "engine/prefs/player_prefs.h"
#include "game/data/app_data.h"
#include "game/data/user.h"
#include "game/gameplay/autopilot/autopilot.h"
#include "platform/outside_services.h"

namespace td {
namespace {

struct WebGame {
    WindowBackend backend;
    GameHost host;
    std::unique_ptr<PlayLoop> loop;
};

// Lives as long as the page: main returns while the browser keeps calling Frame.
WebGame* g_game = nullptr;

// An exception that got this far would otherwise reach the page as a bare number.
void Frame(void*) {
    try {
        static bool first = true;
        if (g_game->loop->Step() && first) {
            first = false;
            // The page's clock starts with the page's navigation: this is the wait a player sees.
            Log("web: first frame " + std::to_string(std::lround(emscripten_get_now())) + " ms after the page opened");
        }
    } catch (const std::exception& e) {
        std::cerr << "tallydash: stopped by an error in a frame: " << e.what() << "\n";
        emscripten_cancel_main_loop();
    }
}

// The canvas's size in CSS pixels as the page laid it out (portrait, filling the screen).
void CanvasSize(int& w, int& h) {
    double cw = 0, ch = 0;
    if (emscripten_get_element_css_size("#canvas", &cw, &ch) != EMSCRIPTEN_RESULT_SUCCESS || cw < 1 || ch < 1) {
        cw = 450;
        ch = 800;
    }
    w = static_cast<int>(std::lround(cw));
    h = static_cast<int>(std::lround(ch));
}

// The page's address parameters (?autoplay): the known ones are applied, others are ignored
// with a warning on the console.
struct PageOptions {
    bool autoplay = false;
};

PageOptions ReadPageOptions() {
    PageOptions options;
    char* raw = emscripten_run_script_string("location.search");
    std::string query = raw ? raw : "";
    if (!query.empty() && query[0] == '?') query.erase(0, 1);
    size_t at = 0;
    while (at < query.size()) {
        size_t end = query.find('&', at);
        if (end == std::string::npos) end = query.size();
        std::string item = query.substr(at, end - at);
        at = end + 1;
        if (item.empty()) continue;
        std::string key = item.substr(0, item.find('='));
        if (key == "autoplay")
            options.autoplay = true;
        else
            LogWarning("web: the page parameter '" + key + "' is not understood and is ignored");
    }
    return options;
}

int Start() {
    const PageOptions page = ReadPageOptions();
    int w = 0, h = 0;
    CanvasSize(w, h);
    g_game = new WebGame;
    std::string error;
    if (!g_game->backend.Open("Tally Dash", w, h, false, &error)) {
        std::cerr << "tallydash: cannot start WebGL 2: " << error << "\n";
        return 1;
    }
    HostOptions options;
    options.headless = false;
    options.screenWidth = g_game->backend.drawableSize().x;
    options.screenHeight = g_game->backend.drawableSize().y;
    if (!CheckHostOptions(options, error) || !g_game->host.Start(options, error)) {
        std::cerr << "tallydash: " << error << "\n";
        return 1;
    }
    if (page.autoplay) {
        // The autopilot drags the host's scripted pointer, as in `sim --autoplay`.
        Autopilot::Enable(g_game->host.pointer());
        Log("web: autoplay");
    } else {
        g_game->host.SetPointerSource(g_game->backend.pointer());
    }
    Screen::SetSize(g_game->backend.drawableSize().x, g_game->backend.drawableSize().y);
    g_game->backend.AttachWorld(g_game->host.world());
    Log("window: " + g_game->backend.glDescription());

    PlayLoop::Hooks hooks;
    hooks.frame = [](float dt, float real) {
        g_game->host.Frame(dt, real);
        g_game->backend.Present();
    };
    hooks.leave = [] {
        Log("window: off screen, the game is paused");
        AppData::Instance().SaveData();
        if (User* user = User::Existing()) user->save();
        PlayerPrefs::Save();
        // No writer thread in the browser: what the event store holds is committed now.
        OutsideServices::Local().store.Flush();
        AudioMixer::SetOutputPaused(true);
    };
    hooks.back = [] {
        Log("window: back on screen, the game goes on");
        AudioMixer::SetOutputPaused(false);
    };
    g_game->loop = std::make_unique<PlayLoop>(g_game->backend, std::move(hooks));
    // 0 frames a second: one turn per animation frame, at the screen's own rate.
    emscripten_set_main_loop_arg(Frame, nullptr, 0, false);
    return 0;
}

}  // namespace
}  // namespace td

int main() {
    try {
        return td::Start();
    } catch (const std::exception& e) {
        std::cerr << "tallydash: stopped by an error at start-up: " << e.what() << "\n";
        return 1;
    }
}
#endif
