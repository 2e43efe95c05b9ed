// Stored preferences: values and kinds, flushes surviving a reopen and an unclean end, the
// commit at a clean exit, failed flushes kept for the next one, stores out of reach, and where
// the profile lives.
#include <sqlite3.h>

#include <atomic>
#include <climits>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/storage_sync.h"
#include "prefs_fixture.h"

using namespace td;
using namespace td::testing_prefs;

namespace {

// Another connection to the store holding its write lock, as another process (the prefs
// command, say) would, until Release.
struct OtherWriter {
    sqlite3* db = nullptr;
    bool Hold(const std::string& file) {
        return sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
               sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    bool Release() {
        const bool rolledBack = sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        db = nullptr;
        return rolledBack;
    }
    ~OtherWriter() {
        if (db) sqlite3_close(db);
    }
};

struct Value {
    std::string key;
    bool isInt;
    std::string text;
    int64_t number;
};

const Value kValues[] = {
    {"coins", true, "", 1234567890123},
    {"min", true, "", INT64_MIN},
    {"max", true, "", INT64_MAX},
    {"zero", true, "", 0},
    {"empty", false, "", 0},
    {"TallyDash_SAVE_DATA", false, R"({"_showLv":4,"name":"结束了"})", 0},
    {std::string("nul\0key", 7), false, std::string("a\0b\0", 4), 0},
    {"big", false, std::string(300000, 'x'), 0},
    {"", false, "empty key", 0},
};

void Store(PrefsStore& s, const Value& v) {
    if (v.isInt)
        s.SetInt(v.key, v.number);
    else
        s.SetString(v.key, v.text);
}

void ExpectStored(const PrefsStore& s, const Value& v) {
    SCOPED_TRACE("key '" + v.key + "'");
    auto e = s.Get(v.key);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->key, v.key);
    EXPECT_EQ(e->isInt, v.isInt);
    if (v.isInt) {
        EXPECT_EQ(s.GetInt(v.key, 7), v.number);
        EXPECT_EQ(s.GetString(v.key, "def"), "def") << "an integer reads as the default string";
    } else {
        EXPECT_EQ(s.GetString(v.key, "def"), v.text);
        EXPECT_EQ(s.GetInt(v.key, 7), 7) << "a string reads as the default integer";
    }
}

}  // namespace

TEST_F(PrefsTest, ValuesOfBothKindsRoundTripThroughTheFile) {
    {
        PrefsStore s;
        ASSERT_TRUE(s.Open(file));
        for (auto& v : kValues) Store(s, v);
        for (auto& v : kValues) ExpectStored(s, v);  // reads come from memory before any flush
        EXPECT_TRUE(s.dirty());
        ASSERT_TRUE(s.Flush());
        EXPECT_FALSE(s.dirty());
    }
    PrefsStore s;
    ASSERT_TRUE(s.Open(file));
    for (auto& v : kValues) ExpectStored(s, v);
    std::vector<PrefEntry> all = s.All();
    ASSERT_EQ(all.size(), std::size(kValues));
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(),
                               [](const PrefEntry& a, const PrefEntry& b) { return a.key < b.key; }));
}

TEST_F(PrefsTest, HasDeleteKindChangeAndDeleteAllReachTheFile) {
    {
        PrefsStore s;
        ASSERT_TRUE(s.Open(file));
        s.SetString("a", "1");
        s.SetString("b", "2");
        s.SetString("c", "3");
        ASSERT_TRUE(s.Flush());
        s.DeleteKey("a");
        s.DeleteKey("never-there");
        s.SetInt("b", 5);  // a key can change kind
        EXPECT_FALSE(s.HasKey("a"));
        EXPECT_FALSE(s.HasKey("never-there"));
        ASSERT_TRUE(s.Flush());
    }
    {
        PrefsStore s;
        ASSERT_TRUE(s.Open(file));
        EXPECT_FALSE(s.HasKey("a"));
        EXPECT_EQ(s.GetInt("b"), 5);
        EXPECT_EQ(s.GetString("c"), "3");
        s.DeleteAll();
        s.SetString("after", "x");  // set after DeleteAll survives it
        ASSERT_TRUE(s.Flush());
    }
    // Another process may have added keys this store never saw; DeleteAll clears them too.
    {
        PrefsStore other;
        ASSERT_TRUE(other.Open(file));
        other.SetString("theirs", "y");
        ASSERT_TRUE(other.Flush());
    }
    {
        PrefsStore s;
        ASSERT_TRUE(s.Open(file));
        ASSERT_EQ(s.All().size(), 2u);
        EXPECT_EQ(s.GetString("after"), "x");
    }
}

// What reaches the file when the process ends without Close(): everything flushed, nothing
// after it (the store's own guarantee); and after a normal exit() the pending changes as well.
TEST_F(PrefsTest, AnUncleanEndKeepsWhatWasFlushedAndACleanExitCommitsTheRest) {
    struct Case {
        const char* name;
        bool cleanExit;
        bool expectUnflushed;
    };
    for (const Case& c : {Case{"_exit", false, false}, Case{"exit", true, true}}) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove(file, ec);
        int code = RunInChild([&] {
            if (!PlayerPrefs::Open(file)) return 3;
            PlayerPrefs::SetString("flushed", "yes");
            PlayerPrefs::Save();
            PlayerPrefs::SetInt("unflushed", 1);
            if (c.cleanExit) std::exit(0);
            _exit(0);
        });
        ASSERT_EQ(code, 0);
        PrefsStore s;
        ASSERT_TRUE(s.Open(file));
        EXPECT_EQ(s.GetString("flushed"), "yes");
        EXPECT_EQ(s.HasKey("unflushed"), c.expectUnflushed);
    }
}

TEST_F(PrefsTest, FailedFlushIsReportedOnceAndKeptForTheNextOne) {
    PrefsStore s;
    s.SetBusyTimeout(20);
    ASSERT_TRUE(s.Open(file));
    s.SetString("level", "3");
    ASSERT_TRUE(s.Flush());

    // Another process (the prefs command, say) holds the write lock.
    OtherWriter other;
    ASSERT_TRUE(other.Hold(file));

    ScopedLogCapture log;
    s.SetString("level", "4");
    EXPECT_FALSE(s.Flush());
    EXPECT_FALSE(s.Flush());
    EXPECT_EQ(log->Count("cannot write"), 1u);
    EXPECT_TRUE(s.dirty());
    EXPECT_EQ(s.GetString("level"), "4");

    ASSERT_TRUE(other.Release());
    EXPECT_TRUE(s.Flush());
    EXPECT_FALSE(s.dirty());
    s.Close();

    PrefsStore again;
    ASSERT_TRUE(again.Open(file));
    EXPECT_EQ(again.GetString("level"), "4");
}

// The browser build copies the profile out after each commit it is told of: every commit tells,
// a failed one does not (nothing new reached the file).
TEST_F(PrefsTest, EveryCommitTellsTheStorageListenerAndAFailedOneDoesNot) {
    static std::atomic<int> commits{0};
    commits = 0;
    storage::SetCommitListener([] { ++commits; });
    PrefsStore s;
    s.SetBusyTimeout(20);
    ASSERT_TRUE(s.Open(file));
    const int afterOpen = commits;
    s.SetString("level", "3");
    ASSERT_TRUE(s.Flush());
    EXPECT_EQ(commits, afterOpen + 1);

    OtherWriter other;
    ASSERT_TRUE(other.Hold(file));
    {
        ScopedLogCapture quiet;
        s.SetString("level", "4");
        EXPECT_FALSE(s.Flush());
    }
    EXPECT_EQ(commits, afterOpen + 1);
    ASSERT_TRUE(other.Release());
    EXPECT_TRUE(s.Flush());
    EXPECT_EQ(commits, afterOpen + 2);
    storage::SetCommitListener(nullptr);
}

// A store that cannot be made lives in memory and says so once; the game goes on.
TEST_F(PrefsTest, UncreatableStoreLivesInMemoryLoggedOnce) {
    WriteBytes((dir / "not-a-folder").string(), "a file where the profile folder should be");
    std::string path = PrefsFileIn((dir / "not-a-folder" / "profile").string());
    ScopedLogCapture log;
    {
        PrefsStore s;
        EXPECT_FALSE(s.Open(path));
        EXPECT_FALSE(s.isOpen());
        s.SetInt("KQ_ios", 1);
        EXPECT_EQ(s.GetInt("KQ_ios"), 1);
        EXPECT_FALSE(s.Flush()) << "a flush that reaches no file is not a success";
        EXPECT_FALSE(s.Flush());
    }
    EXPECT_EQ(log->records.size(), 1u);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "memory only"));
    EXPECT_TRUE(log->Contains(path));
}

// A sound store that is merely locked by another process is not corrupt: it must be left where
// it is, and never written this run (the game's defaults would replace the progress).
TEST_F(PrefsTest, LockedStoreIsLeftAloneNotMovedAside) {
    // A store in the first layout this game wrote (rollback journal, no header stamp).
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(other,
                     "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, text TEXT, "
                     "number INTEGER); INSERT INTO prefs VALUES ('AppData', 0, '{\"_Lv\":7}', NULL);"
                     "BEGIN EXCLUSIVE; INSERT INTO prefs VALUES ('x', 1, NULL, 1);",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    {
        ScopedLogCapture log;
        PrefsStore s;
        s.SetBusyTimeout(20);
        EXPECT_FALSE(s.Open(file));
        EXPECT_FALSE(s.loadedFromFile()) << "a locked file may hold half a commit";
        EXPECT_FALSE(log->Contains("moved aside"));
        EXPECT_TRUE(log->Contains(LogLevel::Error, "memory only"));
        s.SetString("AppData", "{}");
        s.Close();
    }
    EXPECT_FALSE(fs::exists(file + ".corrupt-1"));
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    // Unlocked, the early layout is read as it is.
    PrefsStore s;
    ASSERT_TRUE(s.Open(file));
    EXPECT_EQ(s.GetString("AppData"), "{\"_Lv\":7}");
    EXPECT_FALSE(s.HasKey("x"));
}

TEST_F(PrefsTest, ProfileFolderFollowsXdgDataHomeThenHome) {
    struct Env {
        const char* xdg;  // nullptr = unset
        const char* home;
        std::string expect;
    };
    const Env cases[] = {
        {"/data/xdg", "/home/p", "/data/xdg/tallydash"},
        {"", "/home/p", "/home/p/.local/share/tallydash"},
        {"relative/xdg", "/home/p", "/home/p/.local/share/tallydash"},  // relative values are ignored
        {nullptr, "/home/p", "/home/p/.local/share/tallydash"},
    };
    std::string savedXdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    bool hadXdg = std::getenv("XDG_DATA_HOME") != nullptr;
    std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (const Env& e : cases) {
        if (e.xdg)
            setenv("XDG_DATA_HOME", e.xdg, 1);
        else
            unsetenv("XDG_DATA_HOME");
        setenv("HOME", e.home, 1);
        EXPECT_EQ(DefaultProfileDir(), e.expect) << (e.xdg ? e.xdg : "(unset)");
    }
    if (hadXdg)
        setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    setenv("HOME", savedHome.c_str(), 1);
    EXPECT_EQ(PrefsFileIn("/p/tallydash"), "/p/tallydash/prefs.sqlite");

    // Opening the game's store makes a missing profile folder.
    std::string profile = (dir / "new" / "profile").string();
    ASSERT_TRUE(PlayerPrefs::Open(PrefsFileIn(profile)));
    PlayerPrefs::SetInt("KQ_ios", 1);
    PlayerPrefs::Close();
    EXPECT_TRUE(fs::exists(PrefsFileIn(profile)));
}
