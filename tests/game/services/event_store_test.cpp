// The event store: batched commits off the main thread, nothing lost on a clean exit, an
// unwritable or corrupt store, and the `events` summary read back from it.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/storage_sync.h"
#include "platform/events_cli.h"
#include "services_fixture.h"

namespace td::test {
namespace {

// Builds records in the same shape as the analytics wrapper sends them, so that the summary is
// tested on realistic rows. Progress("Start", 3) gives score 3 and no text3; Progress("Complete",
// 3) gives text2 "AdOk", text3 "3" and score 1; Progress("Fail", 3) gives text3 "3" and no score.
EventRecord Progress(const char* status, int level) {
    EventRecord e;
    e.kind = "progression";
    e.name = status;
    e.text1 = "1";
    // Wrapped in std::string because == on two const char* would compare addresses, not text.
    if (std::string(status) == "Start") {
        e.text2 = "2";
        e.score = level;
    } else {
        e.text2 = std::string(status) == "Complete" ? "AdOk" : "2";
        e.text3 = std::to_string(level);
        if (std::string(status) == "Complete") e.score = 1;
    }
    return e;
}

// Reads by path, not through a store object, so it sees what has been committed and not what is
// still queued. The failure is an EXPECT because GoogleTest's ASSERT macros need a function that
// returns void.
std::vector<EventRecord> Read(const std::string& file) {
    std::vector<EventRecord> out;
    std::string error;
    EXPECT_TRUE(EventStore::ReadAll(file, out, error)) << error;
    return out;
}

class EventStoreTest : public ServicesTest {
  protected:
    // Must name the same file that OpenEventStore() and RunEventsCommand() use for this profile
    // folder, since tests write through one and read through the other.
    std::string File() const { return EventStore::FileIn((dir / "profile").string()); }
};

TEST_F(EventStoreTest, AppendsAreCommittedInBatchesNotOneByOne) {
    EventStore::Options opt;
    opt.batchSize = 4;
    opt.maxDelayMs = 60'000;  // only a full batch (or a flush) commits
    EventStore store(opt);
    ASSERT_TRUE(store.Open(File()));
    for (int i = 0; i < 3; ++i) store.Append(Progress("Start", i));
    // Three events are below the batch size of 4 and the delay is a minute, so this wait has to
    // time out with nothing written.
    EXPECT_FALSE(store.WaitUntilWritten(1, std::chrono::milliseconds(100)));
    EXPECT_TRUE(Read(File()).empty());
    EXPECT_EQ(store.queued(), 3u);
    store.Append(Progress("Start", 3));
    // The outcome, not the time, is what is checked: the bound only keeps a broken writer
    // from hanging the test.
    ASSERT_TRUE(store.WaitUntilWritten(4, std::chrono::seconds(5)));
    auto rows = Read(File());
    ASSERT_EQ(rows.size(), 4u);
    // Each score equals its append index, so this also proves that the batch keeps the append
    // order.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rows[size_t(i)].score, i);
}

// The browser build copies the profile out after each commit it is told of.
TEST_F(EventStoreTest, EachCommittedBatchTellsTheStorageListener) {
    // Atomic because the commits are made off the main thread while the test reads the counter.
    // Being static, it keeps its value if the test is repeated in the same process, hence the
    // reset below.
    static std::atomic<int> commits{0};
    commits = 0;
    storage::SetCommitListener([] { ++commits; });
    EventStore::Options opt;
    opt.batchSize = 2;
    opt.maxDelayMs = 60'000;
    {
        EventStore store(opt);
        ASSERT_TRUE(store.Open(File()));
        // Taken after Open() so that commits made while opening do not count; the checks below
        // compare against this baseline.
        const int afterOpen = commits;
        store.Append(Progress("Start", 0));
        EXPECT_EQ(commits, afterOpen) << "nothing committed yet";
        store.Append(Progress("Start", 1));
        ASSERT_TRUE(store.WaitUntilWritten(2, std::chrono::seconds(5)));
        // Two events give one notification: the listener counts batches, not rows. The count is
        // read right after the wait returns, so the listener has to be told before the waiting
        // thread sees the batch as written.
        EXPECT_EQ(commits, afterOpen + 1);
    }
    // The listener is shared by the whole process. It is removed only after the inner scope has
    // destroyed the store, and left in place it would go on counting commits of later tests.
    storage::SetCommitListener(nullptr);
}

TEST_F(EventStoreTest, NothingQueuedIsLostOnACleanExit) {
    {
        EventStore::Options opt;
        // The minute-long delay keeps the timer from committing during the test, so Close() itself
        // has to write whatever is still queued.
        opt.maxDelayMs = 60'000;
        EventStore store(opt);
        ASSERT_TRUE(store.Open(File()));
        for (int i = 0; i < 10; ++i) store.Append(Progress("Fail", i));
        store.Close();
    }
    auto rows = Read(File());
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[9].text3, "9");
    // A failure carries no score, and that must come back as an absent value, not as 0.
    EXPECT_FALSE(rows[0].score.has_value());
}

TEST_F(EventStoreTest, TheShutdownHookCommitsTheLocalServicesStore) {
    ASSERT_TRUE(OutsideServices::OpenEventStore((dir / "profile").string()));
    OutsideServices::Analytics().AddProgressionEvent(ProgressionStatus::Start, "1", "2", std::nullopt, 5);
    // Nothing flushes or closes the store explicitly; the shutdown alone has to get the event to
    // disk.
    OutsideServices::Shutdown();
    auto rows = Read(File());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].score, 5);
}

TEST_F(EventStoreTest, AnUnwritableStoreIsLoggedOnceAndKeepsItsEventsInMemoryUntilItCanBeWritten) {
    // A plain file where the profile folder should be: nothing can be created under it.
    WriteText(dir / "profile", "not a folder");
    EventStore::Options opt;
    // With room for 3, appending scores 0 to 4 drops 0 and 1. The queue then starts at 2 and
    // dropped() is 2.
    opt.memoryBound = 3;
    // Keeps the background retry out of the test, so the write attempts that matter are the
    // explicit Flush() calls.
    opt.retryMs = 60'000;
    EventStore store(opt);
    // A failed Open() does not make the store unusable: it still accepts events and queues them in
    // memory.
    EXPECT_FALSE(store.Open(File()));
    for (int i = 0; i < 5; ++i) store.Append(Progress("Start", i));
    EXPECT_FALSE(store.Flush());
    // The second failure is deliberate: the counts below show that repeating the same problem adds
    // no further log line.
    EXPECT_FALSE(store.Flush());
    store.ReportProblems();
    EXPECT_EQ(log->Count("cannot be written"), 1u);
    EXPECT_EQ(log->Count("the oldest are dropped"), 1u);
    auto kept = store.Queued();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept.front().score, 2);
    EXPECT_EQ(store.dropped(), 2u);

    fs::remove(dir / "profile");
    fs::create_directories(dir / "profile");
    // The same store object recovers without another Open() once the folder can be created in. The
    // three kept events, scores 2 to 4, are then written in order.
    EXPECT_TRUE(store.Flush());
    store.Close();
    auto rows = Read(File());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].score, 4);
}

TEST_F(EventStoreTest, ACorruptStoreIsMovedAsideAndStartedAfresh) {
    // A page of plain letters lacks the header every SQLite database starts with, so it cannot be
    // opened as one.
    WriteText(File(), std::string(4096, 'x'));
    EventStore store;
    ASSERT_TRUE(store.Open(File()));
    store.Append(Progress("Start", 1));
    store.Close();
    EXPECT_TRUE(fs::exists(File() + ".corrupt-1"));
    EXPECT_TRUE(log->Contains("moved aside"));
    // The new store holds just the event appended after the move; the old bytes survive under the
    // .corrupt-1 name.
    EXPECT_EQ(Read(File()).size(), 1u);
}

TEST_F(EventStoreTest, EventsCommandSummarisesTheStore) {
    EventStore store;
    ASSERT_TRUE(store.Open(File()));
    // Level 1 gets two starts, one failure and one completion, level 2 a single start. The summary
    // must take the level from the score for starts and from text3 for the other two, otherwise
    // these rows would not meet under one level.
    for (auto e : {Progress("Start", 1), Progress("Fail", 1), Progress("Start", 1), Progress("Complete", 1),
                   Progress("Start", 2)})
        store.Append(e);
    auto ad = [](const char* action, const char* type) {
        EventRecord e;
        e.kind = "ad";
        e.name = action;
        e.text1 = type;
        e.text2 = "Mediation";
        e.text3 = "1";
        return e;
    };
    store.Append(ad("Loaded", "RewardedVideo"));
    store.Append(ad("Request", "RewardedVideo"));
    store.Append(ad("Request", "RewardedVideo"));
    store.Append(ad("Show", "Interstitial"));
    EventRecord err;
    err.kind = "error";
    err.name = "Error";
    err.text1 = "load_Interstitial_Failed_zarvo：2:No fill";
    store.Append(err);
    EventRecord rev;
    rev.kind = "ad_revenue";
    rev.name = kAdRevenueSourceMediation;
    rev.text1 = "rewarded";
    store.Append(rev);
    store.Append(rev);
    store.Close();

    std::vector<EventRecord> rows = Read(File());
    const EventSummary s = Summarize(rows);
    ASSERT_EQ(s.levels.size(), 2u);
    EXPECT_EQ((std::vector<int>{s.levels[0].level, s.levels[0].starts, s.levels[0].completions,
                                s.levels[0].failures}),
              (std::vector<int>{1, 2, 1, 1}));
    EXPECT_EQ((std::vector<int>{s.levels[1].level, s.levels[1].starts, s.levels[1].completions,
                                s.levels[1].failures}),
              (std::vector<int>{2, 1, 0, 0}));
    // Rows are grouped by type and action, so the two rewarded requests become one entry with
    // count 2. The result does not follow the append order: "Loaded" was appended first but is
    // listed last, and the interstitial was appended last but is listed first.
    ASSERT_EQ(s.ads.size(), 3u);
    EXPECT_EQ(s.ads[0].type + " " + s.ads[0].action + " " + std::to_string(s.ads[0].count),
              "Interstitial Show 1");
    EXPECT_EQ(s.ads[1].type + " " + s.ads[1].action + " " + std::to_string(s.ads[1].count),
              "RewardedVideo Request 2");
    EXPECT_EQ(s.ads[2].action, "Loaded");
    ASSERT_EQ(s.errors.size(), 1u);
    EXPECT_EQ(s.errors[0].message, "load_Interstitial_Failed_zarvo：2:No fill");
    ASSERT_EQ(s.revenue.size(), 1u);
    EXPECT_EQ(s.revenue[0].count, 2);

    std::ostringstream out, err2;
    // The third argument selects JSON; false further down gives the text table.
    ASSERT_EQ(RunEventsCommand((dir / "profile").string(), true, out, err2), 0) << err2.str();
    const Json j = Json::parse(out.str());
    EXPECT_EQ(j["events"], rows.size());
    EXPECT_EQ(j["levels"][0]["starts"], 2);
    EXPECT_EQ(j["revenue"][0]["placement"], "rewarded");

    std::ostringstream text;
    ASSERT_EQ(RunEventsCommand((dir / "profile").string(), false, text, err2), 0);
    EXPECT_NE(text.str().find("RewardedVideo  Request"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("load_Interstitial_Failed_zarvo：2:No fill"), std::string::npos);
}

TEST_F(EventStoreTest, EventsCommandWithoutAStoreFails) {
    std::ostringstream out, err;
    EXPECT_EQ(RunEventsCommand((dir / "nowhere").string(), false, out, err), 1);
    EXPECT_NE(err.str().find("no event store"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "nowhere"));  // reading never creates one
}


// A file that is a database but not an event store: an `events` table of other columns (with and
// without a `kind` column for the store's index). Its events would be "lost" on every run.
TEST_F(EventStoreTest, AStoreOfTheWrongLayoutIsMovedAsideAndStartedAfresh) {
    for (const char* table : {"CREATE TABLE events (a, b, c)", "CREATE TABLE events (kind TEXT, x INTEGER)"}) {
        // Each layout starts from an empty folder. Otherwise the .corrupt-1 file of the first pass
        // would still be there and satisfy the check of the second.
        fs::remove_all(dir / "profile");
        fs::create_directories(dir / "profile");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, table, nullptr, nullptr, nullptr), SQLITE_OK);
        // Adds a row of NULLs, so the foreign table is not empty and the later count of 1 shows
        // that none of its rows were carried over.
        ASSERT_EQ(sqlite3_exec(db, "INSERT INTO events DEFAULT VALUES", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        // Clears the lines of the previous layout, which would otherwise satisfy or break the log
        // checks of this one.
        log->Clear();
        {
            EventStore store;
            EXPECT_TRUE(store.Open(File())) << table;
            store.Append(Progress("Start", 1));
            store.Close();
        }
        EXPECT_TRUE(fs::exists(File() + ".corrupt-1")) << table;
        EXPECT_TRUE(log->Contains("not laid out as an event store")) << table;
        EXPECT_FALSE(log->Contains("lost")) << table;
        EXPECT_EQ(Read(File()).size(), 1u) << table;
        // The next run finds a sound store and moves nothing.
        EventStore again;
        EXPECT_TRUE(again.Open(File()));
        again.Close();
        // Looks for number 2 because .corrupt-1 is already taken by the first move; a second move
        // would need a new name.
        EXPECT_FALSE(fs::exists(File() + ".corrupt-2")) << table;
    }
}

TEST_F(EventStoreTest, ANamedPipeInTheStoresPlaceIsRefusedWithoutWaiting) {
    fs::create_directories(dir / "profile");
    ASSERT_EQ(mkfifo(File().c_str(), 0600), 0);
    EventStore store;
    EXPECT_FALSE(store.Open(File()));  // returns: opening the pipe would wait for a writer
    store.Append(Progress("Start", 1));
    EXPECT_FALSE(store.Flush());
    EXPECT_TRUE(log->Contains("named pipe"));
    store.Close();
    EXPECT_TRUE(fs::is_fifo(File())) << "never moved or replaced";
    std::ostringstream out, err;
    // The reading side must refuse the pipe as well, and also without blocking on it.
    EXPECT_EQ(RunEventsCommand((dir / "profile").string(), false, out, err), 1);
}

// Rows written by another program may hold any bytes: the JSON summary replaces what is not
// UTF-8 instead of aborting.
TEST_F(EventStoreTest, EventsJsonShowsRowsThatAreNotUtf8) {
    {
        EventStore store;
        ASSERT_TRUE(store.Open(File()));
        EventRecord error;
        error.kind = "error";
        error.name = "Error";
        // The bytes ff and fe never occur in valid UTF-8. The space after them matters: a hex
        // escape swallows every hex digit that follows, so a directly attached "byte" would lend
        // its "b" to the escape.
        error.text1 = std::string("bad \xff\xfe byte");
        store.Append(error);
        EventRecord ad;
        ad.kind = "ad";
        // Ends in a lead byte with nothing after it, and text1 below holds two bytes of a
        // three-byte sequence: truncated characters, unlike the plainly invalid bytes above.
        ad.name = "Show\xc3";
        ad.text1 = std::string("\xe2\x82");
        store.Append(ad);
        store.Close();
    }
    std::ostringstream out, err;
    ASSERT_EQ(RunEventsCommand((dir / "profile").string(), true, out, err), 0) << err.str();
    nlohmann::json j = nlohmann::json::parse(out.str());
    const std::string message = j["errors"][0]["message"];
    // The bytes ef bf bd are U+FFFD, the replacement character. The test fixes only the start and
    // the tail of the message, so it does not depend on how many replacements the invalid run
    // yields.
    EXPECT_EQ(message.rfind("bad \xef\xbf\xbd", 0), 0u) << message;
    EXPECT_NE(message.find(" byte"), std::string::npos) << message;
    EXPECT_EQ(j["ads"][0]["action"].get<std::string>().rfind("Show\xef\xbf\xbd", 0), 0u);
}

}  // namespace
}  // namespace td::test
