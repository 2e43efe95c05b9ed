// tallydash in the browser: the page's canvas is the game's window, and the browser's animation
// frames turn the play loop (a hidden tab gets none, and the game stands still as it does when
// its desktop window is minimised). The player's profile lives in /profile, which the page keeps
// in IndexedDB (web/storage.js) and copies there after every commit.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/game_host.h"
#include "app/sim.h"
#include "engine/app/play_loop.h"
#include "engine/app/window_backend.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/log.h"
#include "engine/core/platform_info.h"
#include "engine/core/storage_sync.h"
#include "engine/core/time.h"
#include "engine/prefs/player_prefs.h"
#include "engine/ui/ui_system.h"
#include "game/data/app_data.h"
#include "game/data/user.h"
#include "game/frame/globals.h"
#include "game/gameplay/autopilot/autopilot.h"
#include "game/gameplay/war/boss_war.h"
#include "platform/outside_services.h"

namespace td {
namespace {

// The page's address parameters: `autoplay` lets the autopilot play as `sim --autoplay` does
// (one 1/60 s step per animation frame, the privacy notice answered at 1.5 s as the sim's
// usual script does), `seconds=N` holds the game still after N seconds of game time and prints
// the state dump, `road=N` moves the profile to road N (1 to 60) to try that road. Others are
// ignored with a warning on the console.
struct PageOptions {
    bool autoplay = false;
    double seconds = 0;  // 0: no end
    int road = 0;        // 0: the road the profile is at
};

constexpr float kAutoplayStep = 1.f / 60.f;
constexpr double kAcceptAt = 1.5, kAcceptReleaseAt = 1.6;

struct WebGame {
    PageOptions page;
    WindowBackend backend;
    GameHost host;
    std::unique_ptr<PlayLoop> loop;
    bool accepted = false, released = false, held = false;
    // The run's and the war's frames as the page's thread pays for them (game and drawing calls).
    std::vector<double> runFrameMs, warFrameMs;
    bool warSeenEnding = false;  // the war of this road has ended
    bool firstFrameSeen = false;
};

// Lives as long as the page: main returns while the browser keeps calling Frame.
WebGame* g_game = nullptr;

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
        const size_t eq = item.find('=');
        const std::string key = item.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
        if (key == "autoplay") {
            options.autoplay = true;
        } else if (key == "seconds") {
            char* stop = nullptr;
            double s = std::strtod(value.c_str(), &stop);
            if (!value.empty() && stop && *stop == 0 && s > 0 && s <= 3600)
                options.seconds = s;
            else
                LogWarning("web: the page parameter 'seconds' wants game seconds from 0 to 3600; '" + value +
                           "' is ignored");
        } else if (key == "road") {
            char* stop = nullptr;
            long n = std::strtol(value.c_str(), &stop, 10);
            if (!value.empty() && stop && *stop == 0 && n >= 1 && n <= AppData::kLevelLayoutCount)
                options.road = int(n);
            else
                LogWarning("web: the page parameter 'road' wants a road from 1 to 60; '" + value + "' is ignored");
        } else {
            LogWarning("web: the page parameter '" + key + "' is not understood and is ignored");
        }
    }
    return options;
}

enum class Stretch { Other, Run, War };

Stretch StretchNow() {
    const BossWar& war = BossWar::Instance();
    if (war.SideOf(true).started) return war.finishSeen ? Stretch::Other : Stretch::War;
    return Globals::Instance().CurGameType() == GameType::GameIng ? Stretch::Run : Stretch::Other;
}

void ReportFrames(const char* what, std::vector<double>& ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
    char line[160];
    std::snprintf(line, sizeof line, "web: %s frames %zu: median %.2f ms, p99 %.2f ms, worst %.2f ms", what,
                  ms.size(), at(0.5), at(0.99), ms.back());
    Log(line);
    ms.clear();
}

// The privacy notice of a fresh profile, answered as the sim's script answers it.
void AutoplayAnswersNotice(WebGame& g) {
    const double now = Time::timeAsDouble() + 1e-9;
    if (!g.accepted && now >= kAcceptAt) {
        g.accepted = true;
        GameObject* accept = ui::UiSystem::Of(g.host.world()).FindUiObject("AcceptContinueBtn");
        if (accept && accept->activeInHierarchy())
            g.released = !g.host.Press("AcceptContinueBtn");
        else
            g.released = true;  // answered on an earlier visit
    }
    if (g.accepted && !g.released && now >= kAcceptReleaseAt) {
        g.released = true;
        g.host.pointer().Up();
    }
}

void HoldAndReport(WebGame& g) {
    g.held = true;
    char line[96];
    std::snprintf(line, sizeof line, "web: held after %.1f s of game time (frame %llu)", Time::timeAsDouble(),
                  static_cast<unsigned long long>(Time::frameCount()));
    Log(line);
    Log("web: state " + StateDumpText(-1));
}

// An exception that got this far would otherwise reach the page as a bare number.
void Frame(void*) {
    WebGame& g = *g_game;
    if (g.held) return;
    try {
        if (g.page.autoplay) AutoplayAnswersNotice(g);
        const Stretch stretch = StretchNow();
        const double start = emscripten_get_now();
        const bool ran = g.loop->Step();
        if (ran && stretch != Stretch::Other)
            (stretch == Stretch::War ? g.warFrameMs : g.runFrameMs).push_back(emscripten_get_now() - start);
        // Each road's figures once its war has ended.
        if (BossWar::Instance().finishSeen != g.warSeenEnding) {
            g.warSeenEnding = !g.warSeenEnding;
            if (g.warSeenEnding) {
                ReportFrames("run", g.runFrameMs);
                ReportFrames("war", g.warFrameMs);
            }
        }
        if (ran && !g.firstFrameSeen) {
            g.firstFrameSeen = true;
            // The page's clock starts with the page's navigation: this is the wait a player sees.
            Log("web: first frame " + std::to_string(std::lround(emscripten_get_now())) + " ms after the page opened");
        }
        if (g.page.seconds > 0 && Time::timeAsDouble() + 1e-9 >= g.page.seconds) HoldAndReport(g);
    } catch (const std::exception& e) {
        std::cerr << "tallydash: stopped by an error in a frame: " << e.what() << "\n";
        emscripten_cancel_main_loop();
    }
}

// A hidden tab gets no animation frames, so the pause (and the save that goes with it) is run
// from the page's own event: the loop reads the window's hidden state and pauses.
EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    if (g_game && g_game->loop && e->hidden) g_game->loop->Step();
    return EM_FALSE;
}

// Every commit (preferences, events) is copied to the page's lasting storage.
void CopyProfileToBrowserStorage() {
    EM_ASM({
        if (Module.tdStorage) Module.tdStorage.committed();
    });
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

int Start() {
    g_game = new WebGame;
    WebGame& g = *g_game;
    g.page = ReadPageOptions();
    int w = 0, h = 0;
    CanvasSize(w, h);
    std::string error;
    if (!g.backend.Open("Tally Dash", w, h, false, &error)) {
        std::cerr << "tallydash: cannot start WebGL 2: " << error << "\n";
        return 1;
    }
    HostOptions options;
    options.headless = false;
    options.profileDir = "/profile";
    options.screenWidth = g.backend.drawableSize().x;
    options.screenHeight = g.backend.drawableSize().y;
    storage::SetCommitListener(CopyProfileToBrowserStorage);
    if (!CheckHostOptions(options, error) || !g.host.Start(options, error)) {
        std::cerr << "tallydash: " << error << "\n";
        return 1;
    }
    if (g.page.road > 0) {
        AppData::Instance()._Lv = g.page.road;
        AppData::Instance().SaveData();
        Log("web: road " + std::to_string(g.page.road));
    }
    if (g.page.autoplay) {
        // The autopilot drags the host's scripted pointer, as in `sim --autoplay`.
        Autopilot::Enable(g.host.pointer());
        Time::UseFixedStep(kAutoplayStep);
        Log("web: autoplay");
    } else {
        g.host.SetPointerSource(g.backend.pointer());
    }
    Screen::SetSize(g.backend.drawableSize().x, g.backend.drawableSize().y);
    g.backend.AttachWorld(g.host.world());
    Log("window: " + g.backend.glDescription() + ", " + std::to_string(g.backend.drawableSize().x) + "x" +
        std::to_string(g.backend.drawableSize().y) + " pixels for " + std::to_string(w) + "x" + std::to_string(h) +
        " on the page");

    PlayLoop::Hooks hooks;
    hooks.frame = [](float dt, float real) {
        g_game->host.Frame(g_game->page.autoplay ? kAutoplayStep : dt, real);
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
    g.loop = std::make_unique<PlayLoop>(g.backend, std::move(hooks));
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
    // 0 frames a second: one turn per animation frame, at the screen's own rate.
    emscripten_set_main_loop_arg(Frame, nullptr, 0, false);
    return 0;
}

}  // namespace
}  // namespace td

// What the page's tests ask the game (docs/web.md): the state dump, and where a
// UI control is, in drawable pixels from the bottom left with the drawable size.
extern "C" {
EMSCRIPTEN_KEEPALIVE const char* td_web_state() {
    static std::string text;
    text = td::g_game ? td::StateDumpText(-1) : "{}";
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* td_web_control(const char* name) {
    static std::string text;
    text.clear();
    if (!td::g_game || !name) return text.c_str();
    glm::vec2 at;
    std::string why;
    if (!td::g_game->host.FindPress(name, at, why)) return text.c_str();
    const glm::ivec2 size = td::g_game->backend.drawableSize();
    char line[96];
    std::snprintf(line, sizeof line, "%.1f %.1f %d %d", at.x, at.y, size.x, size.y);
    text = line;
    return text.c_str();
}
}

int main() {
    try {
        return td::Start();
    } catch (const std::exception& e) {
        std::cerr << "tallydash: stopped by an error at start-up: " << e.what() << "\n";
        return 1;
    }
}
#endif
