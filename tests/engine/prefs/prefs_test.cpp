// Stored preferences: kinds, flush durability, a kill in the middle of writing, corrupt
// stores moved aside, and the prefs command.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/prefs/player_prefs.h"
#include "engine/prefs/prefs_cli.h"

using namespace td;
namespace fs = std::filesystem;

namespace {
// Exercises the preferences store and its command line on real files in a scratch folder that is
// wiped before and after a test. The usual path is to open a PrefsStore on the shared path, change
// and flush it, then reopen that path with a second store to see what reached the disk. The kill
// test does its writing in a forked child, with a side file telling the parent how far it got. The
// command test hands over the folder instead and checks exit codes and printed text.
class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("td_prefs_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = PrefsFileIn(dir.string());
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    std::string file;
};
}  // namespace

TEST_F(PrefsTest, KindsHasDeleteAndFlushSurviveReopen) {
    {
        PrefsStore s;
        ASSERT_TRUE(s.Open(file));
        s.SetString("name", "tally");
        s.SetInt("coins", 1234567890123);
        s.SetString("gone", "x");
        EXPECT_TRUE(s.Flush());
        // The key is already on disk from the flush, so its absence after the reopen proves that
        // the deletion was written too.
        s.DeleteKey("gone");
        s.SetString("unflushed", "y");
        EXPECT_EQ(s.GetInt("name", -1), -1) << "a key of the other kind reads as the default";
        EXPECT_EQ(s.GetString("coins", "d"), "d");
        EXPECT_TRUE(s.HasKey("unflushed"));
        // Close commits what is pending (a clean exit).
    }
    PrefsStore s;
    ASSERT_TRUE(s.Open(file));
    EXPECT_EQ(s.GetString("name"), "tally");
    EXPECT_EQ(s.GetInt("coins"), 1234567890123);
    EXPECT_FALSE(s.HasKey("gone"));
    EXPECT_EQ(s.GetString("unflushed"), "y");
    s.SetInt("name", 5);
    EXPECT_EQ(s.GetInt("name"), 5) << "a key can change kind";
}

TEST_F(PrefsTest, KilledWriterNeverCorruptsWhatWasFlushed) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PrefsStore s;
        s.Open(file);
        // A round gives all twenty keys the same letter and stores its own number in the same
        // flush, so a half-applied flush would show up as mixed letters. Round 3, for example,
        // writes 'd'.
        for (int i = 1;; ++i) {
            for (int k = 0; k < 20; ++k) s.SetString("k" + std::to_string(k), std::string(200, char('a' + i % 26)));
            s.SetInt("round", i);
            s.Flush();
            // What is surely on disk now, published atomically.
            std::ofstream(file + ".round.tmp", std::ios::trunc) << i;
            // The temporary stream has closed by now, so the rename swaps in a complete number and
            // the parent cannot read half of one.
            fs::rename(file + ".round.tmp", file + ".round");
        }
    }
    // Let the child write for a while, then kill it in the middle of whatever it is doing.
    auto published = [&] {
        // Stays 0 while the child has not published anything, because a stream that failed to open
        // leaves it untouched.
        int r = 0;
        std::ifstream(file + ".round") >> r;
        return r;
    };
    // Waits at most 2000 times 5 ms, about ten seconds, for three published rounds.
    for (int i = 0; i < 2000 && published() < 3; ++i) usleep(5000);
    usleep(20000);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    int surelyFlushed = 0;
    std::ifstream(file + ".round") >> surelyFlushed;
    ASSERT_GT(surelyFlushed, 0);

    ScopedLogCapture log;
    PrefsStore s;
    ASSERT_TRUE(s.Open(file));
    EXPECT_FALSE(log->Contains("moved aside")) << "the store is intact";
    int64_t round = s.GetInt("round");
    // The kill can fall between a flush and its publication, so the store may be ahead of the side
    // file but not behind it.
    EXPECT_GE(round, surelyFlushed);
    char expect = char('a' + round % 26);
    for (int k = 0; k < 20; ++k) EXPECT_EQ(s.GetString("k" + std::to_string(k)), std::string(200, expect)) << k;
}

TEST_F(PrefsTest, CorruptStoreIsMovedAsideNeverOverwritten) {
    // The second pass overwrites the sound store left by the first with garbage, so the set-aside
    // name must move on from 1 to 2 without replacing the earlier copy.
    for (int round = 1; round <= 2; ++round) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << "this is not a database, round " << round;
        ScopedLogCapture log;
        PrefsStore s;
        EXPECT_TRUE(s.Open(file));
        EXPECT_TRUE(log->Contains(LogLevel::Error, "moved aside"));
        EXPECT_TRUE(s.All().empty());
        s.SetString("fresh", "1");
        EXPECT_TRUE(s.Flush());
    }
    std::string first, second;
    std::getline(std::ifstream(file + ".corrupt-1"), first);
    std::getline(std::ifstream(file + ".corrupt-2"), second);
    EXPECT_EQ(first, "this is not a database, round 1");
    EXPECT_EQ(second, "this is not a database, round 2");
}

TEST_F(PrefsTest, PrefsCommandListsGetsSetsAndDeletes) {
    std::ostringstream out, err;
    // Empties both streams first, so a check sees the output of the latest command alone.
    auto run = [&](const std::string& verb, std::vector<std::string> args, bool asInt = false) {
        out.str("");
        err.str("");
        return RunPrefsCommand(dir.string(), verb, args, asInt, out, err);
    };
    EXPECT_EQ(run("set", {"KQ_ios", "1"}, true), 0);
    EXPECT_EQ(run("set", {"AppData", "{\"_Lv\":3}"}), 0);
    // With asInt set, "x1" is not a number and is refused with 2; the listing below shows that
    // nothing was stored for it.
    EXPECT_EQ(run("set", {"n", "x1"}, true), 2);
    EXPECT_EQ(run("list", {}), 0);
    EXPECT_EQ(out.str(), "AppData\tstring\t{\"_Lv\":3}\nKQ_ios\tint\t1\n");
    EXPECT_EQ(run("get", {"KQ_ios"}), 0);
    EXPECT_EQ(out.str(), "1\n");
    EXPECT_EQ(run("delete", {"KQ_ios"}), 0);
    // A missing key gives 1, unlike the 2 for a missing argument on the next line.
    EXPECT_EQ(run("get", {"KQ_ios"}), 1);
    EXPECT_EQ(run("get", {}), 2);
}
