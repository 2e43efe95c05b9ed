#include "app/verify_levels.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/game_host.h"
#include "app/game_modules.h"
#include "engine/assets/asset_database.h"
#include "engine/core/time.h"
#include "game/frame/globals.h"
#include "game/frame/msg_mng.h"
#include "game/gameplay/autopilot/level_runner.h"

namespace td {

namespace {

// Roads 1-10 are played with the first starting number; after that the starting number a player
// earns by winning and spending the coins on upgrades (docs/verify-levels.md).
constexpr int kCurve[] = {
    // road 11..60, every five roads
    2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
};

std::string Status(const RoadRun& r, bool needWin) {
    if (r.failed) return "USED UP";
    if (!r.finished) return "STUCK";
    if (needWin && !r.won()) return "LOST";
    return r.won() ? "won" : "finished";
}

// How the boss war after a finished road ended: GameFinish (1, winnings) or (2, 0).
struct WarOutcome {
    bool played = false;
    int code = 0;
    int margin = 0;  // winnings, or minus the count the boss carries over
    double seconds = 0;
};

struct FinishWatch {
    bool seen = false;
    int code = 0;
    int reward = 0;
};
FinishWatch g_watch;
int g_watchKey = 0;
void OnGameFinish(Msg& m) { g_watch = {true, m.GetParam<int>(0), m.GetParam<int>(1)}; }

WarOutcome PlayWar(LevelRunner& runner, double maxSeconds) {
    WarOutcome w;
    g_watch = {};
    double begin = Time::timeAsDouble();
    while (!g_watch.seen && Time::timeAsDouble() - begin < maxSeconds) runner.Frame();
    if (!g_watch.seen) return w;
    w.played = true;
    w.code = g_watch.code;
    w.margin = g_watch.code == 1 ? g_watch.reward : -Globals::Instance().BossHaveHp;
    w.seconds = Time::timeAsDouble() - begin;
    return w;
}

}  // namespace

int CurveStartNumber(int road) {
    if (road <= 10) return 1;
    int step = (road - 11) / 5;
    if (step >= int(std::size(kCurve))) step = int(std::size(kCurve)) - 1;
    return kCurve[step];
}

bool ParseRoadList(const std::string& text, std::vector<int>& out, std::string& error) {
    out.clear();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t comma = text.find(',', pos);
        std::string part = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        pos = comma == std::string::npos ? text.size() : comma + 1;
        int a = 0, b = 0;
        char dash = 0, extra = 0;
        int got = std::sscanf(part.c_str(), "%d%c%d%c", &a, &dash, &b, &extra);
        if (got == 1)
            b = a;
        else if (got != 3 || dash != '-') {
            error = "'" + part + "' is not a road or a range of roads";
            return false;
        }
        if (a < 1 || b > 60 || a > b) {
            error = "'" + part + "': roads are numbered 1 to 60";
            return false;
        }
        for (int r = a; r <= b; ++r) out.push_back(r);
    }
    return true;
}

int RunVerifyLevels(const VerifyOptions& o, std::ostream& out) {
    std::vector<int> roads = o.roads;
    if (roads.empty())
        for (int r = 1; r <= 60; ++r) roads.push_back(r);
    for (int r : roads)
        if (r < 1 || r > 60) {
            out << "verify-levels: road " << r << " is not between 1 and 60\n";
            return 2;
        }
    if (!(o.dt > 0) || o.startNumber < 0) {
        out << "verify-levels: --dt must be positive and --start not negative\n";
        return 2;
    }
    // A profile of its own, so that the player's saves are never touched.
    namespace fs = std::filesystem;
    fs::path profile = fs::temp_directory_path() / ("tallydash-verify-" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(profile, ec);

    LevelRunnerOptions ro;
    ro.assetRoot =
        o.assetRoot.empty() ? AssetDatabase::FindDefaultRoot(GameHost::ExecutableDir()) : o.assetRoot;
    ro.overlays = o.overlays;
    ro.profileDir = profile.string();
    ro.seed = o.seed;
    ro.dt = o.dt;
    ro.maxSeconds = o.maxSeconds;
    ro.logFile = o.logFile;
    for (auto& dir : o.overlays)
        if (!fs::is_directory(dir, ec)) {
            out << "verify-levels: asset folder '" << dir << "' does not exist\n";
            return 2;
        }
    InstallGameModules();
    LevelRunner runner;
    std::string error;
    if (!runner.Start(ro, error)) {
        out << "verify-levels: " << error << "\n";
        runner.Stop();
        fs::remove_all(profile, ec);
        return 2;
    }
    if (o.playWar) MsgMng::AddListener(MsgTypeEnum::GameFinish, MsgHandler::Static(&OnGameFinish, &g_watchKey));
    if (!o.json) {
        char head[200];
        std::snprintf(head, sizeof head, "%4s %7s %5s %6s %7s %5s %7s %7s", "road", "length", "rows", "start",
                      "finish", "boss", "margin", "time");
        out << head;
        if (o.playWar) {
            std::snprintf(head, sizeof head, " %5s %7s %7s", "war", "result", "wartime");
            out << head;
        }
        out << "  status\n";
    }
    int bad = 0;
    for (int road : roads) {
        int start = o.startNumber > 0 ? o.startNumber : CurveStartNumber(road);
        auto wall = std::chrono::steady_clock::now();
        RoadRun r = runner.PlayRoad(road, start);
        double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        bool needWin = o.startNumber == 0;
        std::string status = Status(r, needWin);
        bool ok = r.finished && (!needWin || r.won());
        WarOutcome war;
        if (o.playWar && r.finished) {
            war = PlayWar(runner, 60);
            if (!war.played) {
                status = "WAR STUCK";
                ok = false;
            } else if (war.code != (r.won() ? 1 : 2)) {
                // The fight must end as the numbers decide.
                status = "WAR WRONG";
                ok = false;
            }
        }
        wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        if (!ok) ++bad;
        if (o.json) {
            nlohmann::ordered_json j;
            j["road"] = road;
            j["length"] = r.length;
            j["rows"] = r.rows;
            j["start"] = start;
            j["finish"] = r.finishNumber;
            j["boss"] = r.bossCount;
            j["margin"] = r.margin();
            j["predicted"] = r.predicted;
            j["time"] = r.runSeconds;
            if (war.played) {
                j["war"] = war.code == 1 ? "won" : "lost";
                j["warMargin"] = war.margin;
                j["warTime"] = war.seconds;
            }
            j["wall"] = wallSeconds;
            j["status"] = status;
            j["ok"] = ok;
            out << j.dump() << "\n";
        } else {
            char line[200];
            std::snprintf(line, sizeof line, "%4d %7.1f %5d %6d %7d %5d %+7d %7.1f", road, double(r.length), r.rows,
                          start, r.finishNumber, r.bossCount, r.margin(), r.runSeconds);
            out << line;
            if (o.playWar) {
                if (war.played)
                    std::snprintf(line, sizeof line, " %5s %+7d %7.1f", war.code == 1 ? "won" : "lost", war.margin,
                                  war.seconds);
                else std::snprintf(line, sizeof line, " %5s %7s %7s", "-", "-", "-");
                out << line;
            }
            out << "  " << status << "\n";
        }
        out.flush();
    }
    if (o.playWar) MsgMng::RemoveListener(MsgTypeEnum::GameFinish, MsgHandler::Static(&OnGameFinish, &g_watchKey));
    runner.Stop();
    fs::remove_all(profile, ec);
    if (!o.json) out << (bad == 0 ? "all roads pass\n" : std::to_string(bad) + " road(s) do not pass\n");
    return bad == 0 ? 0 : 1;
}

}  // namespace td
