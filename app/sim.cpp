#include "app/sim.h"

#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "engine/app/window_backend.h"
#include "engine/assets/asset_database.h"
#include "engine/core/log.h"
#include "engine/core/platform_info.h"
#include "engine/core/script_commands.h"
#include "engine/core/state_dump.h"
#include "engine/core/time.h"
#include "game/gameplay/autopilot/autopilot.h"

namespace td {
namespace {

GameHost* g_host = nullptr;
bool g_quit = false;

struct DragJob {
    float pixelsPerSecond = 0;
    double until = 0;
};
std::vector<DragJob> g_drags;

std::string NeedNumbers(const std::vector<std::string>& args) {
    for (auto& a : args)
        if (!ScriptCommands::IsNumber(a)) return "'" + a + "' is not a number";
    return "";
}

const bool g_builtins = [] {
    ScriptCommands::Register({"quit", 0, 0, "quit", nullptr, [](const auto&) { g_quit = true; }});
    ScriptCommands::Register({"kill", 0, 0, "kill", nullptr, [](const auto&) {
                                  // Abrupt end: nothing is committed, like a process killed by the system.
                                  logging::Flush();
                                  std::fflush(stdout);
                                  _exit(137);
                              }});
    ScriptCommands::Register({"state", 1, 1, "state FILE", nullptr, [](const auto& a) { WriteState(a[0]); }});
    ScriptCommands::Register({"down", 0, 2, "down [X Y]", NeedNumbers, [](const auto& a) {
                                  if (a.size() == 2) g_host->pointer().Down({std::stof(a[0]), std::stof(a[1])});
                                  else g_host->pointer().Down();
                              }});
    ScriptCommands::Register({"up", 0, 0, "up", nullptr, [](const auto&) { g_host->pointer().Up(); }});
    ScriptCommands::Register({"hold", 1, 1, "hold X", NeedNumbers, [](const auto& a) {
                                  glm::vec2 p = g_host->pointer().position();
                                  g_host->pointer().Down({std::stof(a[0]), p.y});
                              }});
    ScriptCommands::Register({"drag", 2, 2, "drag DX SECONDS", NeedNumbers, [](const auto& a) {
                                  double secs = std::max(0.0, std::stod(a[1]));
                                  float dx = std::stof(a[0]);
                                  if (!g_host->pointer().isDown()) g_host->pointer().Down();
                                  if (secs <= 0) {
                                      g_host->pointer().MoveBy(dx);
                                      return;
                                  }
                                  g_drags.push_back({float(dx / secs), Time::timeAsDouble() + secs});
                              }});
    return true;
}();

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

bool WriteState(const std::string& target) {
    Json dump = Json::object();
    dump["time"] = std::round(Time::timeAsDouble() * 1e6) / 1e6;
    dump["frame"] = Time::frameCount();
    Json parts = StateDump::Collect();
    for (auto& [k, v] : parts.items()) dump[k] = v;
    std::string text = dump.dump(2) + "\n";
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
    std::vector<ScriptLine> script;
    if (!o.scriptFile.empty()) {
        std::string text, error;
        if (!AssetDatabase::ReadFile(o.scriptFile, text)) {
            std::cerr << "tallydash sim: cannot read script '" << o.scriptFile << "'\n";
            return 2;
        }
        if (!ScriptCommands::Parse(text, script, error)) {
            std::cerr << "tallydash sim: " << o.scriptFile << ": " << error << "\n";
            return 2;
        }
    }
    if (!(o.dt > 0) || !(o.seconds >= 0)) {
        std::cerr << "tallydash sim: --dt must be positive and --seconds not negative\n";
        return 2;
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
    for (long i = 0; i < frames && !g_quit && !Application::quitRequested(); ++i) {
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
    bool ok = shotsOk;
    if (!o.stateFile.empty()) ok = WriteState(o.stateFile) && ok;
    if (o.autoplay) Autopilot::Disable();
    host.Shutdown();
    backend.reset();
    g_host = nullptr;
    return ok ? 0 : 1;
}

}  // namespace td
