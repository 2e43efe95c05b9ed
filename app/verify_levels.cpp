/*
 * Plays the chosen roads through one LevelRunner and turns each result into a table row or a line
 * of JSON, then into an exit code. RunVerifyLevels checks the options first, starts the runner on
 * a temporary profile folder, and either hands it to RunCareer or judges each road by itself. In
 * the road loop a verdict is built in steps: the run, then the margin band, then the boss war,
 * where a later step may replace the status of an earlier one. The runner has to be started before
 * any road is played and stopped before its folder is removed.
 */
#include "app/verify_levels.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/game_host.h"
#include "app/game_modules.h"
#include "engine/assets/asset_database.h"
#include "engine/core/log.h"
#include "engine/core/stop_signal.h"
#include "engine/core/time.h"
#include "game/frame/globals.h"
#include "game/gameplay/autopilot/level_runner.h"

namespace td {

namespace {

// The order of the tests decides which word is shown: a road that could not be built or was
// interrupted is also not finished, so those causes are named before STUCK. With needWin false a
// finished road that is not won reads "finished" instead of LOST. Capitals mark the results that
// do not pass.
std::string Status(const RoadRun& r, bool needWin) {
    if (!r.roadError.empty()) return "NO ROAD";
    if (r.stopped) return "STOPPED";
    if (r.failed) return "USED UP";
    if (!r.finished) return "STUCK";
    if (needWin && !r.won()) return "LOST";
    return r.won() ? "won" : "finished";
}

// The precision is passed through the `*` of the format, so Fixed(1.5) gives "1.50" and Fixed(1.5,
// 1) gives "1.5". snprintf cuts a longer text to fit the buffer.
std::string Fixed(double v, int digits = 2) {
    char b[32];
    std::snprintf(b, sizeof b, "%.*f", digits, v);
    return b;
}

// What a road's run gave: its number at the finish, or how it ended short of that.
std::string Reached(const RoadRun& r) {
    if (r.failed) return "out";
    if (!r.finished) return "stuck";
    return std::to_string(r.finishNumber);
}

// The ordered JSON type keeps keys in the order they are inserted, so the lines read the same way
// from road to road.
nlohmann::ordered_json RunJson(const RoadRun& r) {
    nlohmann::ordered_json j;
    j["start"] = r.startNumber;
    j["finish"] = r.finishNumber;
    j["finished"] = r.finished;
    j["usedUp"] = r.failed;
    j["won"] = r.won();
    return j;
}

// Reports through a callback while the career runs, then writes the plot and the summary. The
// runner must already be started, and stopping it is left to the caller. Returns 0 when every road
// is ok, 1 when one is not, and 2 when the plot cannot be written, whatever the roads gave.
int RunCareer(const VerifyOptions& o, LevelRunner& runner, std::ostream& out) {
    CareerOptions co;
    co.roads = o.roads;
    co.adsComplete = o.adsComplete;
    co.fiveFoldEvery = o.fiveFoldEvery;
    co.playWar = o.playWar;
    // Used here only for the wording of the summary; the verdict on each road comes from its own
    // ok().
    const bool reference = co.Reference();
    if (!o.json) {
        char head[200];
        // The widths here must stay equal to those of the row format in onRoad, or the headings
        // drift off their columns.
        std::snprintf(head, sizeof head, "%4s %6s %5s %6s %8s %6s %5s %5s %7s %6s %10s %6s", "road", "coins",
                      "start", "finish", "straight", "from1", "boss", "war", "margin", "ratio", "band", "coins");
        out << head << "  status\n";
    }
    auto begin = std::chrono::steady_clock::now();
    auto wall = begin;
    // Captures by reference, since it moves `wall` forward on each call: the wall time of a road
    // is the time since the previous report, and for the first road since `begin`.
    auto onRoad = [&](const CareerRoad& c) {
        double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        wall = std::chrono::steady_clock::now();
        // The war's real margin is preferred; without a war the margin worked out from the best
        // run stands in for it.
        const int margin = c.war.played ? c.war.margin : c.best.margin();
        if (o.json) {
            nlohmann::ordered_json j;
            j["road"] = c.road;
            j["coinsBefore"] = c.coinsBefore;
            nlohmann::ordered_json presses = nlohmann::ordered_json::array();
            for (const CareerPress& p : c.presses)
                presses.push_back({{"from", p.from},
                                   {"price", p.price},
                                   {"byAd", p.byAd},
                                   {"bought", p.bought},
                                   {"coinsBefore", p.coinsBefore},
                                   {"coinsAfter", p.coinsAfter}});
            j["presses"] = presses;
            j["start"] = c.start;
            j["finish"] = c.best.finishNumber;
            j["boss"] = c.best.bossCount;
            j["ratio"] = c.ratio;
            j["band"] = {{"target", c.band.target}, {"lo", c.band.lo}, {"hi", c.band.hi}};
            // The war keys are left out when no war was fought, so a reader of the JSON must not
            // count on them.
            if (c.war.played) {
                j["war"] = c.war.code == 1 ? "won" : "lost";
                j["warMargin"] = c.war.margin;
                j["warTime"] = c.war.seconds;
            }
            j["margin"] = margin;
            j["straight"] = RunJson(c.straight);
            j["lowest"] = RunJson(c.lowest);
            j["fiveFold"] = c.fiveFold;
            j["winnings"] = c.winnings;
            j["coinsAfter"] = c.coinsAfter;
            j["problems"] = c.problems;
            j["ok"] = c.ok();
            j["wall"] = wallSeconds;
            out << j.dump() << "\n";
        } else {
            std::string band = Fixed(c.band.lo) + "-" + Fixed(c.band.hi);
            std::string war = c.war.played ? (c.war.won() ? "won" : "lost") : "-";
            std::string straight = Reached(c.straight) + (c.straight.won() ? " W" : "  ");
            // A road started from 1 is already the run this column would show, so "=" is printed
            // in place of a number.
            std::string from1 = c.start == 1 ? "=" : Reached(c.lowest);
            char line[240];
            std::snprintf(line, sizeof line, "%4d %6d %5d %6s %8s %6s %5d %5s %+7d %6s %10s %6d", c.road, c.coinsBefore,
                          c.start, Reached(c.best).c_str(), straight.c_str(), from1.c_str(), c.best.bossCount,
                          war.c_str(), margin, Fixed(c.ratio).c_str(), band.c_str(), c.coinsAfter);
            out << line << "  " << (c.ok() ? "ok" : "OFF CURVE") << "\n";
        }
        // Flushed road by road, so that a long career can be followed through a pipe and finished
        // rows are not held back.
        out.flush();
    };
    std::vector<CareerRoad> roads = Career::Play(runner, co, onRoad);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    int bad = 0;
    for (auto& c : roads) bad += c.ok() ? 0 : 1;
    // An empty name skips the plot. A file that could not be opened leaves the stream in a failed
    // state, so the check after the write catches that too.
    if (!o.plotFile.empty()) {
        std::ofstream plot(o.plotFile, std::ios::binary | std::ios::trunc);
        plot << Career::Plot(roads);
        if (!plot.good()) {
            out << "verify-levels: the plot cannot be written to '" << o.plotFile << "'\n";
            return 2;
        }
    }
    if (!o.json) {
        for (auto& c : roads)
            for (auto& p : c.problems) out << "road " << c.road << ": " << p << "\n";
        // Stays null when no road was played; the summary then falls back to starting number 1 and
        // 0 coins.
        const CareerRoad* last = roads.empty() ? nullptr : &roads.back();
        out << "career of " << roads.size() << " road(s) in " << Fixed(seconds, 1) << " s"
            << (reference ? "" : " (not the reference career: only wins are checked)") << ": starting number "
            << (last ? last->start : 1) << " at the last road, " << (last ? last->coinsAfter : 0)
            << " coins left";
        if (!o.plotFile.empty()) out << "; plot in " << o.plotFile;
        out << "\n" << (bad == 0 ? "every road on the curve\n" : std::to_string(bad) + " road(s) off the curve\n");
    }
    return bad == 0 ? 0 : 1;
}

}  // namespace

// Walks the text from comma to comma. "1-3,7" gives the parts "1-3" and "7" and so 1, 2, 3, 7.
// Order and duplicates are kept, and empty text gives an empty list, which the callers take as
// every road. On failure `out` may already hold the roads of earlier parts.
bool ParseRoadList(const std::string& text, std::vector<int>& out, std::string& error) {
    out.clear();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t comma = text.find(',', pos);
        std::string part = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        pos = comma == std::string::npos ? text.size() : comma + 1;
        int a = 0, b = 0;
        char dash = 0, extra = 0;
        // The count of fields read tells the forms apart: "7" gives 1 and "1-10" gives 3. The last
        // %c is there to catch trailing text: "1-10x" gives 4 and "7x" gives 2, and both are
        // refused. An empty part, as in "1,,2", reads nothing and is refused as well.
        int got = std::sscanf(part.c_str(), "%d%c%d%c", &a, &dash, &b, &extra);
        if (got == 1)
            b = a;
        else if (got != 3 || dash != '-') {
            error = "'" + part + "' is not a road or a range of roads";
            return false;
        }
        // With a <= b, testing the lower end against 1 and the upper against 60 covers the whole
        // range. A reversed range such as "9-3" gets the same message.
        if (a < 1 || b > 60 || a > b) {
            error = "'" + part + "': roads are numbered 1 to 60";
            return false;
        }
        for (int r = a; r <= b; ++r) out.push_back(r);
    }
    return true;
}

// Options are checked before the runner starts, so a usage error costs no start-up and returns 2.
int RunVerifyLevels(const VerifyOptions& o, std::ostream& out) {
    std::vector<int> roads = o.roads;
    if (roads.empty())
        for (int r = 1; r <= 60; ++r) roads.push_back(r);
    for (int r : roads)
        if (r < 1 || r > 60) {
            out << "verify-levels: road " << r << " is not between 1 and 60\n";
            return 2;
        }
    // Written as a negated range so that NaN, for which every comparison is false, is refused too.
    if (!(o.dt > 0 && o.dt <= 1)) {
        out << "verify-levels: --dt " << o.dt << ": the frame time must be above 0 and at most 1 second\n";
        return 2;
    }
    if (o.startNumber < 0 || o.startNumber > kMaxStartNumber) {
        out << "verify-levels: --start " << o.startNumber << ": the starting number must be from 0 to "
            << kMaxStartNumber << "\n";
        return 2;
    }
    if (!(o.maxSeconds > 0 && o.maxSeconds <= kMaxRoadSeconds)) {
        out << "verify-levels: --max-seconds " << o.maxSeconds << ": must be above 0 and at most "
            << kMaxRoadSeconds << "\n";
        return 2;
    }
    std::string logWhy;
    if (!logging::CheckTarget(o.logFile, logWhy)) {
        out << "verify-levels: --log: cannot write '" << o.logFile << "': " << logWhy << "\n";
        return 2;
    }
    // A profile of its own, so that the player's saves are never touched.
    namespace fs = std::filesystem;
    // The process id keeps two runs at the same time out of each other's folder. What an earlier
    // process with the same id left behind is cleared first, so that no old save affects the
    // result.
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
            out << "verify-levels: --assets: the asset folder '" << dir << "' does not exist\n";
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
    // The career has its own rows, verdicts and summary, so nothing below this branch applies to
    // it.
    if (o.career) {
        int code = RunCareer(o, runner, out);
        runner.Stop();
        fs::remove_all(profile, ec);
        return code;
    }
    if (!o.json) {
        char head[200];
        std::snprintf(head, sizeof head, "%4s %7s %5s %6s %7s %5s %7s %7s", "road", "length", "rows", "start",
                      "finish", "boss", "margin", "time");
        out << head;
        if (o.playWar) {
            std::snprintf(head, sizeof head, " %5s %7s %7s", "war", "result", "wartime");
            out << head;
        }
        out << "  ratio  status\n";
    }
    int bad = 0;
    // SIGTERM and SIGINT end the road being played; the table so far stays, the session's store
    // is committed and its folder removed.
    StopSignal::Reset();
    StopSignal::Install();
    for (int road : roads) {
        if (StopSignal::Received()) break;
        // A starting number of 0 means the curve's number for this road; any other value is used
        // for every road.
        int start = o.startNumber > 0 ? o.startNumber : CurveStartNumber(road);
        auto wall = std::chrono::steady_clock::now();
        RoadRun r = runner.PlayRoad(road, start);
        double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        // A win is demanded only from the curve's number. With a number given by the user,
        // reaching the finish is enough.
        bool needWin = o.startNumber == 0;
        std::string status = Status(r, needWin);
        bool ok = r.finished && (!needWin || r.won());
        // From the curve the war must also be as close as the road's band asks.
        const MarginBand band = CareerBand(road);
        // For example, a finish of 150 against a boss of 100 gives 1.5. A boss count of 0, as when
        // there is no result to compare, gives 0 instead of a division by zero.
        const double ratio = r.bossCount > 0 ? double(r.finishNumber) / r.bossCount : 0;
        // Tested only while the road still passes, so that LOST or STUCK is not overwritten by a
        // band message.
        if (ok && needWin && !band.Holds(ratio)) {
            status = ratio < band.lo ? "BELOW BAND" : "ABOVE BAND";
            ok = false;
        }
        WarRun war;
        // A road outside its band still has its war fought. Code 1 is expected after a won run and
        // 2 otherwise, so a lost run from a user's number passes if its war is lost as well.
        if (o.playWar && r.finished && !StopSignal::Received()) {
            war = runner.PlayWar(60);
            if (!war.played) {
                status = StopSignal::Received() ? "STOPPED" : "WAR STUCK";
                ok = false;
            } else if (war.code != (r.won() ? 1 : 2)) {
                // The fight must end as the numbers decide.
                status = "WAR WRONG";
                ok = false;
            }
        }
        // Taken again after the war, so the reported time covers both the run and the fight.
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
            j["ratio"] = ratio;
            j["band"] = {{"target", band.target}, {"lo", band.lo}, {"hi", band.hi}};
            j["predicted"] = r.predicted;
            j["time"] = r.runSeconds;
            if (war.played) {
                j["war"] = war.code == 1 ? "won" : "lost";
                j["warMargin"] = war.margin;
                j["warTime"] = war.seconds;
            }
            j["wall"] = wallSeconds;
            if (!r.roadError.empty()) j["error"] = r.roadError;
            j["status"] = status;
            j["ok"] = ok;
            // A road error may quote bytes that are not UTF-8. The replace handler substitutes
            // them, where the default one would throw and end the run.
            out << j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
        } else {
            char line[200];
            std::snprintf(line, sizeof line, "%4d %7.1f %5d %6d %7d %5d %+7d %7.1f", road, double(r.length), r.rows,
                          start, r.finishNumber, r.bossCount, r.margin(), r.runSeconds);
            // Written out before the war columns are formatted, because they reuse the same
            // buffer. Dashes fill those columns when no war was fought, so the ratio and status
            // stay aligned.
            out << line;
            if (o.playWar) {
                if (war.played)
                    std::snprintf(line, sizeof line, " %5s %+7d %7.1f", war.code == 1 ? "won" : "lost", war.margin,
                                  war.seconds);
                else std::snprintf(line, sizeof line, " %5s %7s %7s", "-", "-", "-");
                out << line;
            }
            out << "  " << Fixed(ratio) << "  " << status << "\n";
            // The reason a road could not be played belongs on the console, not only in the log.
            if (!r.roadError.empty()) out << "     road " << road << ": " << r.roadError << "\n";
        }
        out.flush();
    }
    // The runner is stopped first because its profile lives in the folder removed next.
    runner.Stop();
    fs::remove_all(profile, ec);
    StopSignal::Uninstall();
    // A stop takes precedence over the verdict, since the remaining roads were not played. The
    // code follows the shell's convention: SIGINT (2) gives 130 and SIGTERM (15) gives 143.
    if (int signal = StopSignal::Received()) {
        out << "verify-levels: stopped by signal " << signal << "\n";
        return 128 + signal;
    }
    if (!o.json) out << (bad == 0 ? "all roads pass\n" : std::to_string(bad) + " road(s) do not pass\n");
    return bad == 0 ? 0 : 1;
}

}  // namespace td
