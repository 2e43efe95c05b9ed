// The game's command line against damaged and hostile input: asset files nested or sized past
// their limits, templates that include themselves, tables with bytes that are not UTF-8 or a NUL,
// roads in odd encodings or far too long, script numbers outside the float range, bad options,
// named pipes where a store belongs, and SIGTERM/SIGINT to a running game. Each ends with the
// documented exit code and a message that says what is wrong, never an abort or a hang.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "support/run_tallydash.h"

namespace fs = std::filesystem;

namespace {
using td::test::CmdResult;
using td::test::ReadAll;

// Runs tallydash in the folder `cwd`; a run that hangs is killed after two minutes.
CmdResult Tallydash(const fs::path& cwd, const std::string& args) { return td::test::Tallydash(args, cwd, 120); }




// Binary mode and the string's own length keep carriage returns, NULs and broken UTF-8 exactly as
// the case wrote them. Missing parent folders are made, so a case can name a deep path under mods.
void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Nested(2, "[", "", "]") gives "[[]]".
std::string Nested(int depth, const std::string& open, const std::string& inner, const std::string& close) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    s += inner;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
}

// A template of `depth` objects, each the only child of the one before.
std::string DeepTemplate(int depth) {
    // Every level opens an object and an array, so JSON nesting grows twice as fast as the
    // template's depth. With 60 levels the text nests 1 + 2 * 60 + 1 = 122 deep, which passes the
    // JSON limit of 256 and reaches the limit of 32 template levels; with 3000 the JSON limit
    // stops it first.
    std::string s = "{\"root\":";
    for (int i = 0; i < depth; ++i) s += "{\"name\":\"L" + std::to_string(i) + "\",\"children\":[";
    s += "{\"name\":\"end\"}";
    for (int i = 0; i < depth; ++i) s += "]}";
    return s + "}";
}

// Many siblings under one root: the nesting stays shallow, so it is the count of objects that goes
// past its limit and not the depth.
std::string WideTemplate(int children) {
    std::string s = "{\"root\":{\"name\":\"Puff\",\"children\":[";
    for (int i = 0; i < children; ++i) s += std::string(i ? "," : "") + "{\"name\":\"c" + std::to_string(i) + "\"}";
    return s + "]}}";
}

// The two header lines come first, so row i, counted from 0, stands on line i + 3 of the file.
std::string RoadRows(int rows, const std::string& row) {
    std::string s = "length 60\nboss 3\n";
    for (int i = 0; i < rows; ++i) s += row + "\n";
    return s;
}

// The mods folder is the one the cases pass to --assets, so a file written here takes the place of
// the packaged gate template.
const char* const kGate = "mods/Bundles/Prefab/Elements/Gate.prefab";

// One run of the command. The name is also the name of its folder, so it must be unique within a
// test and fit for a path. Without a setup the run starts in an empty folder.
struct Case {
    const char* name;
    std::function<void(const fs::path&)> setup;  // files in the run's folder
    std::string args;
    int code;
    std::vector<std::string> words;  // each must be in the output (console, or the log when --log log.txt)
    // The default lets the cases that forbid nothing leave this last field out.
    std::vector<std::string> absent = {};
};

class HostileInput : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name keep tests running at the same time apart.
        dir = fs::temp_directory_path() / ("td_hostile_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the cases one after another, each in a fresh folder under `dir`. The checks are
    // EXPECTs, so one failing case does not hide those after it, and the folders stay until
    // TearDown so that a test can look into them afterwards.
    void RunCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            fs::path run = dir / c.name;
            fs::create_directories(run);
            if (c.setup) c.setup(run);
            CmdResult r = Tallydash(run, c.args);
            // Console and log are searched as one text, so a case passes whichever of the two
            // carries the message.
            std::string seen = r.out + ReadAll(run / "log.txt");
            EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.out.substr(0, 2000);
            for (auto& w : c.words) EXPECT_NE(seen.find(w), std::string::npos) << c.name << ": no '" << w << "' in\n" << seen.substr(0, 3000);
            for (auto& w : c.absent) EXPECT_EQ(seen.find(w), std::string::npos) << c.name << ": '" << w << "'";
            // These two texts mark reports of the address and undefined behaviour sanitizers. They
            // are looked for even when the exit code is right, because a sanitizer may report and
            // let the program go on.
            EXPECT_EQ(seen.find("AddressSanitizer"), std::string::npos) << c.name;
            EXPECT_EQ(seen.find("runtime error"), std::string::npos) << c.name;
        }
    }
    fs::path dir;
};

TEST_F(HostileInput, ScriptNumbersAndOptionsAreCheckedWhenRead) {
    auto script = [](std::string line) { return [line](const fs::path& d) { Write(d / "s.txt", "# test\n" + line + "\n"); }; };
    const std::string sim = "sim --profile p --seconds 2 --script s.txt";
    // The numbers sit on either side of two limits. 1e39 fits a double but is past the largest
    // float, about 3.4e38, so it is read and then refused for its range; 1e999 does not fit a
    // double either and is refused as not a number. Bad input ends with exit code 2 in all these
    // cases.
    RunCases({
        {"down_huge", script("1 down 1e39 1"), sim, 2, {"line 2", "1e39"}},
        {"hold_huge", script("1 hold 1e39"), sim, 2, {"line 2", "outside"}},
        {"hold_huge_negative", script("1 hold -1e39"), sim, 2, {"line 2", "-1e39"}},
        {"drag_huge", script("1 drag 1e39 1"), sim, 2, {"line 2", "1e39"}},
        {"drag_overflow", script("1 drag 1 1e999"), sim, 2, {"line 2", "'1e999' is not a number"}},
        {"hold_inf", script("1 hold inf"), sim, 2, {"line 2", "'inf' is not a number"}},
        {"time_nan", script("nan quit"), sim, 2, {"line 2", "not a time"}},
        // A number too small for a float is an ordinary (tiny) number.
        {"down_tiny", script("1 down 1 1e-50"), sim, 0, {}},
        {"seconds_huge", nullptr, "sim --profile p --seconds 1e30", 2, {"--seconds"}},
        {"seconds_inf", nullptr, "sim --profile p --seconds inf", 2, {"--seconds"}},
        {"dt_inf", nullptr, "sim --profile p --dt inf", 2, {"--dt"}},
        {"dt_zero", nullptr, "sim --profile p --dt 0", 2, {"--dt"}},
        {"seconds_text", nullptr, "sim --profile p --seconds soon", 2, {"--seconds"}},
        {"unknown_option", nullptr, "sim --profile p --fast", 2, {"--fast"}},
        {"ads_unknown", nullptr, "sim --profile p --ads bogus", 2, {"--ads", "bogus"}},
        {"ads_inf", nullptr, "sim --profile p --ads fill,init=inf", 2, {"--ads", "inf"}},
        {"assets_missing", nullptr, "sim --profile p --assets nowhere", 2, {"--assets", "nowhere"}},
        {"verify_assets_missing", nullptr, "verify-levels --assets nowhere", 2, {"--assets", "nowhere"}},
        {"unknown_command", nullptr, "fly", 2, {"fly"}},
        {"prefs_bad_verb", nullptr, "prefs frob", 2, {"frob"}},
        {"verify_start_huge", nullptr, "verify-levels --start 1e99", 2, {"--start"}},
        {"verify_start_range", nullptr, "verify-levels --start 5000000", 2, {"--start"}},
        {"verify_dt_nan", nullptr, "verify-levels --dt nan", 2, {"--dt"}},
        {"verify_max_seconds", nullptr, "verify-levels --max-seconds -1", 2, {"--max-seconds"}},
        {"log_folder", [](const fs::path& d) { fs::create_directories(d / "logs"); }, "sim --profile p --log logs", 2,
         {"--log", "is a folder"}},
        {"verify_log_folder", [](const fs::path& d) { fs::create_directories(d / "logs"); },
         "verify-levels --roads 1 --log logs", 2, {"--log", "is a folder"}},
    });
}

TEST_F(HostileInput, DamagedAssetsAreRefusedWithTheirFileAndTheGameGoesOn) {
    RunCases({
        // A table whose parse error quotes a byte that is not UTF-8: the dump still is JSON.
        {"table_not_utf8", [](const fs::path& d) { Write(d / "mods/ConfigJson/Stage.json", "[{\"id\":1,\"need\":3}\xff\xfe"); },
         "sim --profile p --assets mods --seconds 4 --state state.json --log log.txt", 0, {"Stage"}},
        {"table_nul", [](const fs::path& d) { Write(d / "mods/ConfigJson/Stage.json", std::string("[{\"id\":1,\"need\":3}]\0]]]", 24)); },
         "sim --profile p --assets mods --seconds 4 --state state.json --log log.txt", 0, {"NUL"}},
        {"project_nested", [](const fs::path& d) { Write(d / "mods/Project.asset", "{\"a\":" + Nested(20000, "[", "", "]") + "}"); },
         "sim --profile p --assets mods --seconds 1 --log log.txt", 0, {"Project.asset", "nested deeper than 256"}},
        {"template_deep", [](const fs::path& d) { Write(d / kGate, DeepTemplate(3000)); },
         "verify-levels --roads 1 --no-war --assets mods", 1, {"Gate.prefab", "nested deeper than 256", "NO ROAD"}},
        {"template_deep_objects", [](const fs::path& d) { Write(d / kGate, DeepTemplate(60)); },
         "verify-levels --roads 1 --no-war --assets mods", 1, {"Gate.prefab", "more than 32 levels"}},
        {"template_includes_itself",
         [](const fs::path& d) {
             // The child names the very file it is written in, as an asset path without the mods
             // folder and the extension.
             Write(d / kGate, "{\"root\":{\"name\":\"G\",\"children\":[{\"template\":\"Bundles/Prefab/Elements/Gate\"}]}}");
         },
         "verify-levels --roads 1 --no-war --assets mods", 1, {"Gate.prefab", "includes itself"}},
        {"death_effect_huge", [](const fs::path& d) { Write(d / "mods/Bundles/NewEffect/Prefab/number_bluedie.prefab", WideTemplate(100000)); },
         "verify-levels --roads 1 --assets mods --log log.txt", 0, {"number_bluedie.prefab", "more than 5000 objects"}},
        {"road_folder", [](const fs::path& d) { fs::create_directories(d / "mods/Bundles/Prefab/Road_1.road"); },
         "verify-levels --roads 1 --no-war --assets mods", 1, {"Road_1.road", "is a folder", "NO ROAD"}, {"STUCK"}},
        {"road_bom_cr",
         [](const fs::path& d) { Write(d / "mods/Bundles/Prefab/Road_1.road", "\xEF\xBB\xBF# road\rlength 50\rboss 3\rgates 10 +1 x2\r"); },
         "verify-levels --roads 1 --no-war --start 5 --assets mods", 0, {"50.0", "all roads pass"}},
        {"road_bom_crlf",
         [](const fs::path& d) { Write(d / "mods/Bundles/Prefab/Road_1.road", "\xEF\xBB\xBFlength 50\r\nboss 3\r\ngates 10 +1 x2\r\n"); },
         "verify-levels --roads 1 --no-war --start 5 --assets mods", 0, {"50.0", "all roads pass"}},
        // Many bad rows: one short message, the first 20 problems and a count.
        {"road_many_bad_rows", [](const fs::path& d) { Write(d / "mods/Bundles/Prefab/Road_1.road", RoadRows(10000, "gate 10 +zz")); },
         "verify-levels --roads 1 --no-war --assets mods", 1, {"10000 problems", "and 9980 more", "line 22:"}, {"line 23:"}},
        {"road_too_many_elements", [](const fs::path& d) { Write(d / "mods/Bundles/Prefab/Road_1.road", RoadRows(2000, "star 10")); },
         "verify-levels --roads 1 --no-war --assets mods", 1, {"more than 1000 elements"}},
        {"road_too_large", [](const fs::path& d) { Write(d / "mods/Bundles/Prefab/Road_1.road", RoadRows(100000, "gate 10 +1")); },
         "verify-levels --roads 1 --no-war --assets mods", 1, {"larger than the limit"}},
    });
    // The dumps of the damaged tables are JSON whatever the tables held.
    for (const char* c : {"table_not_utf8", "table_nul"}) {
        // With exceptions turned off, text that is not JSON comes back as a discarded value, so
        // the case's name can be reported.
        auto state = nlohmann::json::parse(ReadAll(dir / c / "state.json"), nullptr, false);
        ASSERT_FALSE(state.is_discarded()) << c;
        EXPECT_TRUE(state["config"]["Stage"].contains("error")) << c << state["config"].dump();
        // ShopInfo is not the damaged table. A missing key reads as null here, so the check holds
        // whether the entry is absent or is something other than a number.
        EXPECT_FALSE(state["config"]["ShopInfo"].is_number()) << "nothing is published when one table fails";
    }
}

TEST_F(HostileInput, ANamedPipeInPlaceOfTheStoreIsRefusedAndTheGamePlaysWithoutSaving) {
    // Opening a pipe for reading normally blocks until someone writes to it, and nobody does here,
    // so a program that simply opened the store would hang until the time limit. The game itself
    // goes on and exits with 0, while the prefs command has nothing else to do and exits with 1.
    RunCases({
        {"sim_pipe", [](const fs::path& d) { fs::create_directories(d / "p"); mkfifo((d / "p/prefs.sqlite").c_str(), 0600); },
         "sim --profile p --seconds 2 --log log.txt", 0, {"named pipe", "memory only"}},
        {"prefs_list_pipe", [](const fs::path& d) { fs::create_directories(d / "p"); mkfifo((d / "p/prefs.sqlite").c_str(), 0600); },
         "prefs list --profile p", 1, {"cannot be read"}},
    });
    // The folder of the case is still there after RunCases, so the pipe itself can be inspected.
    EXPECT_TRUE(fs::is_fifo(dir / "sim_pipe/p/prefs.sqlite")) << "never moved or replaced";
}

// Starts tallydash in the background; the caller signals and waits for it.
pid_t Spawn(const fs::path& cwd, const std::vector<std::string>& args) {
    // The child changes folder, sends its standard output to out.txt there and becomes tallydash;
    // the parent returns at once with the process id, which the caller must hand to WaitExit so
    // that the child is reaped.
    pid_t pid = fork();
    if (pid == 0) {
        // _exit leaves without running the test program's exit handlers or flushing its copied
        // buffers a second time from the child.
        if (chdir(cwd.c_str()) != 0) _exit(126);
        // execv wants pointers to non-const char and a null at the end. The strings belong to
        // `args`, which outlives the call.
        std::vector<char*> argv{const_cast<char*>(TD_TALLYDASH_EXE)};
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // Comes after chdir, so the relative name lands in the run's folder. Mode "w" empties what
        // an earlier run left there.
        freopen("out.txt", "w", stdout);
        execv(TD_TALLYDASH_EXE, argv.data());
        // Reached only if execv failed, since on success it does not return.
        _exit(127);
    }
    return pid;
}

// Waits (bounded) until `file` holds `words`; false if it never does.
bool WaitFor(const fs::path& file, const std::string& words) {
    // 1200 tries 50 ms apart make a limit of about a minute. The file is read afresh each time
    // because the other process is still writing it.
    for (int i = 0; i < 1200; ++i) {
        if (ReadAll(file).find(words) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Gives the exit code if the process exited, the negated signal number if a signal killed it, and
// -1000 if it outlasted about a minute. So 143 means SIGTERM was handled and turned into 128 + 15,
// while -15 would mean the process simply died of it.
int WaitExit(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 1200; ++i) {
        // WNOHANG makes waitpid return 0 while the child still runs, so the loop can keep its own
        // time.
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // SIGKILL cannot be caught, so the blocking wait that follows ends and no process outlives the
    // test.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1000;  // it hung
}

TEST_F(HostileInput, SigtermAndSigintEndARunWithItsStoresCommitted) {
    // A long autoplayed run: the signal comes while the game plays and has queued its events.
    pid_t sim = Spawn(dir, {"sim", "--profile", "p", "--seconds", "100000", "--autoplay", "--log", "log.txt"});
    // A signal sent before the game is up would not test a running one, so the log line is awaited
    // first and a short pause lets it play on.
    ASSERT_TRUE(WaitFor(dir / "log.txt", "开始进入游戏"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(sim, SIGTERM);
    // 128 + 15 = 143, the shell's way of writing an end by signal 15.
    EXPECT_EQ(WaitExit(sim), 128 + SIGTERM);
    EXPECT_NE(ReadAll(dir / "log.txt").find("stopped by signal 15"), std::string::npos);
    // A clean close folds the write-ahead logs back into the stores and removes them; a killed
    // process leaves them behind.
    EXPECT_TRUE(fs::exists(dir / "p/prefs.sqlite"));
    // The run was stopped and reaped above, so a log file found now would be one it left behind.
    EXPECT_FALSE(fs::exists(dir / "p/prefs.sqlite-wal"));
    EXPECT_FALSE(fs::exists(dir / "p/events.sqlite-wal"));
    // A second process reads the store, so the events it counts were really written to disk and
    // not just held by the first.
    CmdResult events = Tallydash(dir, "events --profile p --json");
    // Parsing throws on text that is not JSON, so a failed command stops the test here with its
    // output shown.
    ASSERT_EQ(events.code, 0) << events.out;
    auto summary = nlohmann::json::parse(events.out);
    EXPECT_GT(summary["events"].get<int>(), 0);

    pid_t verify = Spawn(dir, {"verify-levels", "--log", "vlog.txt"});
    // A row with "won" shows that the table has begun, so SIGINT arrives in the middle of the
    // work.
    ASSERT_TRUE(WaitFor(dir / "out.txt", "won"));
    kill(verify, SIGINT);
    EXPECT_EQ(WaitExit(verify), 128 + SIGINT);
    std::string table = ReadAll(dir / "out.txt");
    EXPECT_NE(table.find("stopped by signal 2"), std::string::npos) << table;
    // A table cut short must not end with the verdict for all roads, or an interrupted check would
    // read as a passed one.
    EXPECT_EQ(table.find("all roads pass"), std::string::npos) << table;
}

}  // namespace
