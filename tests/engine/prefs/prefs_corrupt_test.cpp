// Store files that are not sound stores: moved aside byte for byte with an error line naming
// both files, never replacing an earlier one, and a fresh store started in their place. A store
// that can be read but not written keeps its values and is left untouched.
#include <grp.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "engine/core/log.h"
#include "prefs_fixture.h"

using namespace td;
using namespace td::testing_prefs;

namespace {

void RunSql(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << msg;
}

// A real store of many keys, closed cleanly so everything is in the main file.
void MakeStore(const std::string& file, int keys) {
    PrefsStore s;
    ASSERT_TRUE(s.Open(file));
    for (int i = 0; i < keys; ++i)
        s.SetString("key" + std::to_string(i), std::string(200, char('a' + i % 26)));
    s.Close();
}

struct BadFile {
    const char* name;
    std::function<void(const std::string&)> make;
};

const BadFile kBadFiles[] = {
    {"garbage bytes", [](const std::string& f) { WriteBytes(f, "this is not a database at all"); }},
    {"a damaged page",
     [](const std::string& f) {
         MakeStore(f, 300);
         std::string bytes = ReadBytes(f);
         ASSERT_GT(bytes.size(), 4096u * 6);
         for (size_t i = 4096 * 3 + 8; i < 4096 * 4; ++i) bytes[i] = char(0xA5);
         WriteBytes(f, bytes);
     }},
    {"cut short",
     [](const std::string& f) {
         MakeStore(f, 300);
         std::string bytes = ReadBytes(f);
         WriteBytes(f, bytes.substr(0, bytes.size() / 2));
     }},
    {"another program's database",
     [](const std::string& f) { RunSql(f, "CREATE TABLE events (id INTEGER PRIMARY KEY, name TEXT)"); }},
    {"prefs table of another layout",
     [](const std::string& f) { RunSql(f, "CREATE TABLE prefs (key TEXT PRIMARY KEY, value BLOB)"); }},
    {"unknown kind of value",
     [](const std::string& f) {
         RunSql(f,
                "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, text TEXT, number "
                "INTEGER); INSERT INTO prefs VALUES ('a', 7, 'x', NULL)");
     }},
};

}  // namespace

TEST_F(PrefsTest, UnsoundStoreIsMovedAsideAndAFreshOneStarted) {
    for (const BadFile& bad : kBadFiles) {
        SCOPED_TRACE(bad.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        bad.make(file);
        if (::testing::Test::HasFatalFailure()) return;
        const std::string original = ReadBytes(file);
        // An earlier moved-aside file is never replaced.
        WriteBytes(file + ".corrupt-1", "an earlier one");

        ScopedLogCapture log;
        {
            PrefsStore s;
            EXPECT_TRUE(s.Open(file));
            EXPECT_TRUE(s.isOpen());
            EXPECT_TRUE(s.All().empty());
            s.SetString("fresh", "1");
            EXPECT_TRUE(s.Flush());
        }
        EXPECT_EQ(ReadBytes(file + ".corrupt-1"), "an earlier one");
        EXPECT_EQ(ReadBytes(file + ".corrupt-2"), original);
        EXPECT_EQ(log->Count("moved aside"), 1u);
        bool namesBoth = false;
        for (auto& r : log->records)
            namesBoth = namesBoth ||
                        (r.level == LogLevel::Error && r.text.find("'" + file + "'") != std::string::npos &&
                         r.text.find("'" + file + ".corrupt-2'") != std::string::npos);
        EXPECT_TRUE(namesBoth);

        PrefsStore again;
        log->Clear();
        ASSERT_TRUE(again.Open(file));
        EXPECT_EQ(again.GetString("fresh"), "1");
        EXPECT_TRUE(log->records.empty()) << "the fresh store is sound";
    }
}

// A corrupt store whose write-ahead log is still beside it: the log goes with it, so it is not
// replayed into the fresh store.
TEST_F(PrefsTest, MovedAsideStoreTakesItsLogAlong) {
    WriteBytes(file, "not a database");
    WriteBytes(file + "-wal", "its log");
    ScopedLogCapture log;
    PrefsStore s;
    ASSERT_TRUE(s.Open(file));
    s.SetInt("n", 1);
    ASSERT_TRUE(s.Flush());
    EXPECT_EQ(ReadBytes(file + ".corrupt-1-wal"), "its log");
    s.Close();
    PrefsStore again;
    ASSERT_TRUE(again.Open(file));
    EXPECT_EQ(again.GetInt("n"), 1);
}

// A profile the game may read but not write (another user's, a read-only copy): the values are
// read, changes stay in memory, and the file is left exactly as it was.
TEST_F(PrefsTest, ReadOnlyStoreKeepsItsValuesAndIsNotTouched) {
    {
        PrefsStore s;
        ASSERT_TRUE(s.Open(file));
        s.SetString("AppData", "{\"_Lv\":12}");
        s.SetInt("KQ_ios", 1);
    }
    const std::string before = ReadBytes(file);
    int code = RunInChild([&] {
        if (geteuid() == 0) {
            // Root writes anywhere; the check runs as an ordinary user instead.
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) return 77;
        } else if (chmod(file.c_str(), 0444) != 0 || chmod(dir.c_str(), 0555) != 0) {
            return 77;
        }
        ScopedLogCapture log;
        PrefsStore s;
        if (s.Open(file)) return 10;  // must not claim it can write
        if (!s.loadedFromFile()) return 11;
        if (s.GetString("AppData") != "{\"_Lv\":12}" || s.GetInt("KQ_ios") != 1) return 12;
        s.SetInt("KQ_ios", 0);
        if (s.Flush()) return 13;
        s.Close();
        if (log->Count("memory only") != 1 || log->Contains("moved aside")) return 14;
        return 0;
    });
    if (code == 77) GTEST_SKIP() << "cannot switch to an ordinary user";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_FALSE(fs::exists(file + ".corrupt-1"));
}
