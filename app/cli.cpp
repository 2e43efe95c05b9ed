/*
 * Turns the arguments into one options struct for the chosen command and hands control to that
 * command's Run function, whose result becomes the exit code. The work has three stages that must
 * stay in order: options are bound to local variables, the parser fills them, then text that needs
 * more than a type conversion (language, safe area, screen size, screenshots, roads) is checked
 * and copied into the structs. Text refused in the last stage prints a message to stderr and
 * returns 2 before the command starts.
 */
#include "app/cli.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>

#include "app/play.h"
#include "app/render_icons.h"
#include "app/sim.h"
#include "app/verify_levels.h"
#include "engine/prefs/player_prefs.h"
#include "game/ui/language.h"
#if __has_include("engine/prefs/prefs_cli.h")
#include "engine/prefs/prefs_cli.h"
// The same macro guards the option set-up and the dispatch in RunCommandLine, so a build without
// this header has no prefs command at all instead of one that parses and then falls through to
// play.
#define TD_HAVE_PREFS_CLI 1
#endif
#if __has_include("platform/events_cli.h")
#include "platform/events_cli.h"
#define TD_HAVE_EVENTS_CLI 1
#endif

namespace td {

int RunCommandLine(int argc, char** argv) {
    CLI::App app{"Tally Dash: steer the number through the gates and beat the boss."};
    app.set_version_flag("--version", std::string("tallydash ") + TD_VERSION);
    // Zero commands are allowed, so a bare call parses and reaches RunPlay at the end. The options
    // belong to the commands, though: a seed needs "play --seed 5", as "--seed 5" alone is not
    // accepted.
    app.require_subcommand(0, 1);

    // play (also the default)
    PlayOptions play;
    auto* playCmd = app.add_subcommand("play", "Open the game window (the default command)");
    // The parser keeps references to the fields of h and writes them during the parse, so the
    // HostOptions passed in must outlive CLI11_PARSE.
    auto addHostOptions = [](CLI::App* cmd, HostOptions& h) {
        cmd->add_option("--profile", h.profileDir, "Profile folder (saves, stores)");
        cmd->add_option("--assets", h.overlays, "Extra asset folder searched first (repeatable)");
        cmd->add_option("--seed", h.seed, "Random seed");
        cmd->add_option("--log", h.logFile, "Log to FILE, or - for the console");
        cmd->add_option("--ads", h.adsPolicy,
                        "Test ads: fill|nofill|fail-load|fail-show[,init=S][,fill-time=S][,settle=complete|close|"
                        "fail-show|manual][,after=S]");
    };
    // Options of the screen the UI lays out on: the language and the safe area.
    std::string playLang, simLang, playSafe, simSafe;
    // langDefault is only wording for the help text. The fallback that takes effect is the
    // fallbackLang given to applyScreenOptions after the parse; change the two together.
    auto addScreenOptions = [](CLI::App* cmd, std::string& lang, std::string& safe, const char* langDefault) {
        cmd->add_option("--lang", lang, std::string("Language: a column of the Language table (") +
                                            LanguageColumnList() + "); default " + langDefault);
        cmd->add_option("--safe-area", safe, "Safe-area insets in pixels: TOP,BOTTOM[,LEFT,RIGHT] (a notch, a home bar)");
    };
    addHostOptions(playCmd, play.host);
    addScreenOptions(playCmd, playLang, playSafe, "the system locale's");
    // default_str sets only what the help shows. Without the option the value stays what the
    // struct was initialised with, so a new default has to be changed in both places.
    playCmd->add_option("--size", play.windowSize, "Window size WxH")->default_str("450x800");

    // sim
    SimOptions sim;
    auto* simCmd = app.add_subcommand("sim", "Run the game headless");
    addHostOptions(simCmd, sim.host);
    addScreenOptions(simCmd, simLang, simSafe, "en, so logs stay the same everywhere");
    std::string simScreen;
    simCmd->add_option("--screen", simScreen, "Screen size in pixels WxH (default 750x1334)");
    simCmd->add_option("--seconds", sim.seconds, "Game seconds to run")->default_str("10");
    // The 1/60 is display text, not something the parser evaluates: a value given here must be a
    // plain number such as 0.02.
    simCmd->add_option("--dt", sim.dt, "Fixed frame time in seconds")->default_str("1/60");
    simCmd->add_option("--state", sim.stateFile, "Write the state dump at the end to FILE, or - for stdout");
    simCmd->add_option("--script", sim.scriptFile, "Script of timed inputs (see docs/cli.md)");
    std::vector<std::string> shots;
    simCmd->add_option("--screenshot", shots, "T:FILE renders the frame at game time T to a PNG (repeatable)");

    simCmd->add_flag("--autoplay", sim.autoplay, "Let the autopilot start the run and steer (through the pointer)");

    // verify-levels
    VerifyOptions verify;
    std::string verifyRoads;
    auto* verifyCmd = app.add_subcommand("verify-levels", "Play every road headless with the autopilot and print a table");
    verifyCmd->add_option("--roads", verifyRoads, "Roads to play: 7, 1,5,9 or 1-10,20 (default: all)");
    verifyCmd->add_option("--start", verify.startNumber, "Starting number for every road (default: the upgrade curve)");
    verifyCmd->add_option("--dt", verify.dt, "Fixed frame time in seconds")->default_str("1/60");
    verifyCmd->add_option("--seed", verify.seed, "Random seed");
    verifyCmd->add_option("--assets", verify.overlays, "Extra asset folder searched first (repeatable)");
    verifyCmd->add_option("--max-seconds", verify.maxSeconds, "Game seconds allowed per road")->default_str("240");
    verifyCmd->add_flag("--json", verify.json, "One JSON object per road");
    // The flag can only switch something on, so it is held here in the negative and turned round
    // into verify.playWar after the parse.
    bool noWar = false;
    verifyCmd->add_flag("--no-war", noWar, "Stop at the finish line instead of fighting the boss war");
    verifyCmd->add_option("--log", verify.logFile, "Log to FILE");

    // render-icons
    RenderIconsOptions icons;
    auto* iconsCmd = app.add_subcommand("render-icons", "Render the skin icons Bundles/Image/0..8 from the skin materials");
    iconsCmd->add_option("--out", icons.outDir, "Folder for 0.png .. 8.png (e.g. assets/Bundles/Image)")->required();
    iconsCmd->add_option("--size", icons.size, "Icon size in pixels (square)")->default_str("256");
    iconsCmd->add_option("--assets", icons.overlays, "Extra asset folder searched first (repeatable)");
    iconsCmd->add_option("--log", icons.logFile, "Also log to FILE");

#ifdef TD_HAVE_PREFS_CLI
    std::string prefsProfile, prefsVerb;
    std::vector<std::string> prefsArgs;
    bool prefsInt = false;
    auto* prefsCmd = app.add_subcommand("prefs", "Inspect and edit the stored preferences");
    // The parser rejects other verbs itself. How many of the following words a verb needs is not
    // checked here; they go to RunPrefsCommand as they come.
    prefsCmd->add_option("verb", prefsVerb, "list | get KEY | set KEY VALUE | delete KEY")
        ->required()
        ->check(CLI::IsMember({"list", "get", "set", "delete"}));
    prefsCmd->add_option("args", prefsArgs, "KEY [VALUE]");
    prefsCmd->add_option("--profile", prefsProfile, "Profile folder");
    prefsCmd->add_flag("--int", prefsInt, "With set: store an integer");
#endif
#ifdef TD_HAVE_EVENTS_CLI
    std::string eventsProfile;
    bool eventsJson = false;
    auto* eventsCmd = app.add_subcommand("events", "Summarise the analytics and attribution event store");
    eventsCmd->add_option("--profile", eventsProfile, "Profile folder");
    eventsCmd->add_flag("--json", eventsJson, "Print JSON");
#endif

    // On a parse error, and also for --help and --version, this macro prints and returns from
    // RunCommandLine. The bound variables hold their final values only below this line.
    CLI11_PARSE(app, argc, argv);

    // Moves the raw --lang and --safe-area text into h. It returns false after printing the
    // reason, and the caller must then stop with 2, since h may already hold the language when the
    // safe area is refused.
    auto applyScreenOptions = [](const char* cmd, const std::string& lang, const std::string& safe,
                                 const char* fallbackLang, HostOptions& h) {
        if (!lang.empty()) {
            auto column = LanguageColumnFor(lang);
            if (!column) {
                std::cerr << "tallydash " << cmd << ": --lang: no language '" << lang << "' (one of "
                          << LanguageColumnList() << ")\n";
                return false;
            }
            // The column found in the table is stored, not the text as typed, so the rest of the
            // game sees only names the table knows.
            h.language = *column;
        } else {
            h.language = fallbackLang;
        }
        if (!safe.empty()) {
            float v[4] = {0, 0, 0, 0};
            // sscanf returns how many numbers it read. "40,20" gives 2, so left and right keep
            // their 0; "40,20,5" gives 3 and is refused, because one side inset without the other
            // is ambiguous.
            int n = std::sscanf(safe.c_str(), "%f,%f,%f,%f", &v[0], &v[1], &v[2], &v[3]);
            bool ok = (n == 2 || n == 4);
            // A negative inset fails this test, and so does a NaN, for which every comparison is
            // false.
            for (float x : v) ok = ok && x >= 0;
            if (!ok) {
                std::cerr << "tallydash " << cmd << ": --safe-area wants TOP,BOTTOM[,LEFT,RIGHT] pixels, got '" << safe
                          << "'\n";
                return false;
            }
            h.safeTop = v[0];
            h.safeBottom = v[1];
            h.safeLeft = v[2];
            h.safeRight = v[3];
        }
        return true;
    };
    // Converting a command to bool tells whether it was given on the command line. Without --lang,
    // sim gets "en" whatever the system locale is.
    if (*simCmd && !applyScreenOptions("sim", simLang, simSafe, "en", sim.host)) return 2;
    if (*simCmd && !simScreen.empty()) {
        int w = 0, h = 0;
        // Both numbers must be read and lie within 100 to 8192, limits included: 1080x2400 passes,
        // 99x500 does not. Without --screen the size already in sim.host stays.
        if (std::sscanf(simScreen.c_str(), "%dx%d", &w, &h) != 2 || w < 100 || h < 100 || w > 8192 || h > 8192) {
            std::cerr << "tallydash sim: --screen wants WxH pixels, for example 1080x2400\n";
            return 2;
        }
        sim.host.screenWidth = w;
        sim.host.screenHeight = h;
    }
    // This also covers a call with no command, where playLang is empty. The empty fallback is kept
    // on purpose: GameHost::Start replaces it with the system's language.
    if (!*simCmd && !*verifyCmd && !applyScreenOptions("play", playLang, playSafe, "", play.host)) return 2;

    if (*simCmd) {
        // Every T:FILE is parsed before the run starts, so a typing error in the last one costs no
        // simulated time. The shots keep their command-line order.
        for (auto& s : shots) {
            std::pair<double, std::string> shot;
            if (!ParseScreenshotArg(s, shot)) {
                std::cerr << "tallydash sim: --screenshot wants T:FILE, got '" << s << "'\n";
                return 2;
            }
            sim.screenshots.push_back(shot);
        }
        return RunSim(sim);
    }
    if (*verifyCmd) {
        std::string error;
        // Called even when --roads was not given, so an empty text has to mean the default list
        // for ParseRoadList.
        if (!ParseRoadList(verifyRoads, verify.roads, error)) {
            std::cerr << "tallydash verify-levels: --roads: " << error << "\n";
            return 2;
        }
        verify.playWar = !noWar;
        return RunVerifyLevels(verify, std::cout);
    }
    if (*iconsCmd) return RunRenderIcons(icons, std::cout, std::cerr);
#ifdef TD_HAVE_PREFS_CLI
    // Without --profile this falls back to the same folder as GameHost::Start, so the command
    // works on the profile that a plain play run uses.
    if (*prefsCmd)
        return RunPrefsCommand(prefsProfile.empty() ? DefaultProfileDir() : prefsProfile, prefsVerb, prefsArgs,
                               prefsInt, std::cout, std::cerr);
#endif
#ifdef TD_HAVE_EVENTS_CLI
    if (*eventsCmd)
        return RunEventsCommand(eventsProfile.empty() ? DefaultProfileDir() : eventsProfile, eventsJson, std::cout,
                                std::cerr);
#endif
    // Reached by "play" and by a call without any command; the other commands have returned above.
    return RunPlay(play);
}

}  // namespace td
