#include "app/sim.h"

#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "app/game_modules.h"
#include "engine/app/window_backend.h"
#include "engine/assets/asset_database.h"
#include "engine/core/log.h"
#include "engine/core/platform_info.h"
#include "engine/core/script_commands.h"
#include "engine/core/state_dump.h"
#include "engine/core/stop_signal.h"
#include "engine/core/time.h"
#include "engine/ui/ui_system.h"
#include "game/gameplay/autopilot/autopilot.h"
#include "game/services/banner_ad.h"
#include "game/ui/ui_root.h"
#include "game/services/interstitial_ad.h"
#include "game/services/mrec_ad.h"
#include "game/services/rewarded_video_ad.h"

namespace td {
namespace {

GameHost* g_host = nullptr;
bool g_quit = false;

struct DragJob {
    float pixelsPerSecond = 0;
    double until = 0;
};
std::vector<DragJob> g_drags;

// Pointer positions, drag distances and durations: finite and within this many pixels or
// seconds, so that every value the script hands the game is an ordinary float.
constexpr double kMaxScriptValue = 1e6;

std::string NeedNumbers(const std::vector<std::string>& args) {
    for (auto& a : args) {
        double v = 0;
        if (!ScriptCommands::IsNumber(a, &v)) return "'" + a + "' is not a number";
        if (std::fabs(v) > kMaxScriptValue)
            return "'" + a + "' is outside -1000000 to 1000000";
    }
    return "";
}

// An argument NeedNumbers has accepted.
float Arg(const std::string& a) {
    double v = 0;
    ScriptCommands::IsNumber(a, &v);
    return float(v);
}

// The script lines only the headless runs have: ending the run, the state dump and the pointer.
void AddSimCommands() {
    ScriptCommands::Register({"quit", 0, 0, "quit", nullptr, [](const auto&) { g_quit = true; }});
    ScriptCommands::Register({"kill", 0, 0, "kill", nullptr, [](const auto&) {
                                  // Abrupt end: nothing is committed, like a process killed by the system.
                                  logging::Flush();
                                  std::fflush(stdout);
                                  _exit(137);
                              }});
    ScriptCommands::Register({"state", 1, 1, "state FILE", nullptr, [](const auto& a) { WriteState(a[0]); }});
    ScriptCommands::Register({"down", 0, 2, "down [X Y]", NeedNumbers, [](const auto& a) {
                                  if (a.size() == 2) g_host->pointer().Down({Arg(a[0]), Arg(a[1])});
                                  else g_host->pointer().Down();
                              }});
    ScriptCommands::Register({"up", 0, 0, "up", nullptr, [](const auto&) { g_host->pointer().Up(); }});
    // A tap as a finger gives it in the window: down and up within the next frame (a pointer
    // held down is lifted first, so the tap is a fresh press).
    auto tapArgs = [](const std::vector<std::string>& a) -> std::string {
        return a.size() == 1 ? "'tap' takes both X and Y or neither" : NeedNumbers(a);
    };
    ScriptCommands::Register({"tap", 0, 2, "tap [X Y]", tapArgs, [](const auto& a) {
                                  ScriptedPointer& p = g_host->pointer();
                                  if (p.isDown()) p.Up();
                                  if (a.size() == 2) p.Down({Arg(a[0]), Arg(a[1])});
                                  else p.Down();
                                  p.Up();
                              }});
    ScriptCommands::Register({"hold", 1, 1, "hold X", NeedNumbers, [](const auto& a) {
                                  glm::vec2 p = g_host->pointer().position();
                                  g_host->pointer().Down({Arg(a[0]), p.y});
                              }});
    ScriptCommands::Register({"drag", 2, 2, "drag DX SECONDS", NeedNumbers, [](const auto& a) {
                                  double secs = std::max(0.0, double(Arg(a[1])));
                                  float dx = Arg(a[0]);
                                  if (!g_host->pointer().isDown()) g_host->pointer().Down();
                                  // Shorter than a millisecond is within the next frame anyway.
                                  if (secs < 1e-3) {
                                      g_host->pointer().MoveBy(dx);
                                      return;
                                  }
                                  g_drags.push_back({float(dx / secs), Time::timeAsDouble() + secs});
                              }});
}

// press NAME / release: a control pressed by the scripted pointer at its centre, through the
// same hit testing as a finger, so a covered or inactive control is not pressed (the log says
// why).
void RegisterUiScriptCommands() {
    ScriptCommands::Register({"press", 1, 1, "press NAME", nullptr, [](const auto& a) { g_host->Press(a[0]); }});
    ScriptCommands::Register({"release", 0, 0, "release", nullptr, [](const auto&) { g_host->pointer().Up(); }});
    ScriptCommands::Register({"loading", 1, 1, "loading show|hide",
                              [](const std::vector<std::string>& a) -> std::string {
                                  return a[0] == "show" || a[0] == "hide" ? "" : "'loading' wants show or hide";
                              },
                              [](const auto& a) {
                                  if (a[0] == "show") UIRoot::Instance()->ShowLoadingUI();
                                  else if (UIRoot* root = UIRoot::Existing()) root->HideLoadingUI();
                              }});
    // Asks the game's ad wrappers for an ad, as the screens do, to see an ad's placement and
    // drive its controls before any screen asks for one.
    ScriptCommands::Register(
        {"showad", 1, 1, "showad rewarded|interstitial|banner|mrec",
         [](const std::vector<std::string>& a) -> std::string {
             const std::string& f = a[0];
             return f == "rewarded" || f == "interstitial" || f == "banner" || f == "mrec"
                        ? ""
                        : "'showad' wants rewarded, interstitial, banner or mrec, not '" + f + "'";
         },
         [](const auto& a) {
             auto answer = [f = a[0]](bool ok) { Log("showad " + f + ": answered " + (ok ? "true" : "false")); };
             if (a[0] == "rewarded") RewardedVideoAD::Instance()->Show(answer);
             else if (a[0] == "interstitial") InterstitialAD::Instance()->Show(answer);
             else if (a[0] == "banner") BannerAD::Instance()->Show();
             else MrecAD::Instance()->Show();
         }});
}

void AdvanceDrags(float dt) {
    double now = Time::timeAsDouble();
    for (auto& d : g_drags) {
        double remaining = d.until - now;
        if (remaining <= 0) continue;
        float step = float(std::min<double>(dt, remaining));
        g_host->pointer().MoveBy(d.pixelsPerSecond * step);
    }
    std::erase_if(g_drags, [now, dt](const DragJob& d) { return d.until <= now + dt + 1e-9; });
}

}  // namespace

std::string StateDumpText(int indent) {
    Json dump = Json::object();
    dump["time"] = std::round(Time::timeAsDouble() * 1e6) / 1e6;
    dump["frame"] = Time::frameCount();
    Json parts = StateDump::Collect();
    for (auto& [k, v] : parts.items()) dump[k] = v;
    // Texts from outside (a table's error quoting a damaged byte) may not be UTF-8; they are
    // written with the damaged bytes replaced rather than abort the dump.
    return dump.dump(indent, ' ', false, Json::error_handler_t::replace);
}

bool WriteState(const std::string& target) {
    std::string text = StateDumpText(2) + "\n";
    if (target == "-") {
        std::cout << text << std::flush;
        return true;
    }
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) {
        LogError("state dump: cannot write '" + target + "'");
        return false;
    }
    out << text;
    return bool(out);
}

bool ParseScreenshotArg(const std::string& arg, std::pair<double, std::string>& out) {
    auto colon = arg.find(':');
    if (colon == std::string::npos || colon + 1 >= arg.size()) return false;
    double t = 0;
    if (!ScriptCommands::IsNumber(arg.substr(0, colon), &t) || t < 0) return false;
    out = {t, arg.substr(colon + 1)};
    return true;
}

int RunSim(const SimOptions& o) {
    // Checked here, where the option is read: a time of "inf" or 1e30 would run no frame at all.
    if (!(o.dt > 0 && o.dt <= kMaxFrameTime)) {
        std::cerr << "tallydash sim: --dt " << o.dt << ": the frame time must be above 0 and at most 1 second\n";
        return 2;
    }
    if (!(o.seconds >= 0 && o.seconds <= kMaxSimSeconds)) {
        std::cerr << "tallydash sim: --seconds " << o.seconds << ": the run must last from 0 to 1000000 seconds\n";
        return 2;
    }
    std::string optionError;
    if (!CheckHostOptions(o.host, optionError)) {
        std::cerr << "tallydash sim: " << optionError << "\n";
        return 2;
    }
    // The script is checked before the game starts, against every module's commands.
    InstallGameModules();
    AddSimCommands();
    RegisterUiScriptCommands();
    std::vector<ScriptLine> script;
    if (!o.scriptFile.empty()) {
        std::string text, error, why;
        if (!AssetDatabase::ReadFile(o.scriptFile, text, &why, kMaxScriptBytes)) {
            std::cerr << "tallydash sim: cannot read script '" << o.scriptFile << "': " << why << "\n";
            return 2;
        }
        if (!ScriptCommands::Parse(text, script, error)) {
            std::cerr << "tallydash sim: " << o.scriptFile << ": " << error << "\n";
            return 2;
        }
    }
    GameHost host;
    g_host = &host;
    g_quit = false;
    g_drags.clear();
    std::string error;
    if (!host.Start(o.host, error)) {
        std::cerr << "tallydash sim: " << error << "\n";
        LogError(error);
        host.Shutdown();
        g_host = nullptr;
        return 1;
    }
    // Screenshots need GL: an offscreen frame the size of the game's screen. Only the frames
    // that are photographed are drawn, so a long run stays fast.
    std::unique_ptr<WindowBackend> backend;
    auto shots = o.screenshots;
    std::stable_sort(shots.begin(), shots.end());
    if (!shots.empty()) {
        backend = std::make_unique<WindowBackend>();
        if (!backend->OpenOffscreen(o.host.screenWidth, o.host.screenHeight, &error)) {
            std::cerr << "tallydash sim: screenshots need an offscreen GL context: " << error << "\n";
            host.Shutdown();
            g_host = nullptr;
            return 1;
        }
        backend->AttachWorld(host.world());
        host.world().SetRenderingEnabled(false);
    }
    size_t nextShot = 0;
    bool shotsOk = true;
    if (o.autoplay) Autopilot::Enable(host.pointer());

    Time::UseFixedStep(o.dt);
    size_t next = 0;
    long frames = long(std::llround(o.seconds / o.dt));
    // SIGTERM and SIGINT end the run between two frames, as a quit does.
    StopSignal::Reset();
    StopSignal::Install();
    for (long i = 0; i < frames && !g_quit && !Application::quitRequested() && !StopSignal::Received(); ++i) {
        // Script lines run between frames, once game time has reached them.
        while (next < script.size() && script[next].time <= Time::timeAsDouble() + 1e-9) {
            const ScriptLine& line = script[next++];
            ScriptCommands::Find(line.command)->run(line.args);
            if (g_quit) break;
        }
        if (g_quit) break;
        AdvanceDrags(float(o.dt));
        // Draw this frame when it reaches the time of the next screenshot.
        bool shoot = nextShot < shots.size() && shots[nextShot].first <= double(i + 1) * o.dt + 1e-9;
        if (backend) host.world().SetRenderingEnabled(shoot);
        host.Frame(float(o.dt));
        while (shoot && nextShot < shots.size() && shots[nextShot].first <= Time::timeAsDouble() + 1e-9) {
            shotsOk = backend->CaptureScreenshotPNG(shots[nextShot].second) && shotsOk;
            ++nextShot;
        }
    }
    const int signal = StopSignal::Received();
    if (signal) Log("sim: stopped by signal " + std::to_string(signal) + "; the stores are committed");
    bool ok = shotsOk;
    if (!o.stateFile.empty()) ok = WriteState(o.stateFile) && ok;
    if (o.autoplay) Autopilot::Disable();
    host.Shutdown();
    backend.reset();
    g_host = nullptr;
    StopSignal::Uninstall();
    if (signal) return 128 + signal;
    return ok ? 0 : 1;
}

}  // namespace td
