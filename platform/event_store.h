// EventStore: the local analytics and attribution services append their events here, and
// `tallydash events` reads them back. The store is the SQLite file "<profile>/events.sqlite".
//
// Append() only queues the event in memory; a writer thread commits the queue in batches
// (when a batch is full, or at the latest after a short delay), so the frame loop never waits
// on the disk. Flush() waits until everything appended so far is committed; Close() flushes and
// stops the writer, so nothing queued is lost on a clean exit. A store that cannot be opened
// or written is reported once in the log; its events stay in memory, up to a bound (the oldest
// go first), and the writer tries again every few seconds and at every Flush(). A file that is
// not an event store (corrupt) is moved aside as "<file>.corrupt-N" and a fresh one started.
// A store that was never opened keeps its events in memory only (tests read them there).
//
// Rows: kind, name, up to three texts and an optional score, stamped with the frame, the game
// time, the wall clock and the session:
//   progression        name = status (Start, Complete, Fail), text1..3 = progression texts
//   ad                 name = action, text1 = ad type, text2 = SDK name, text3 = placement
//   error              name = severity, text1 = message
//   analytics_init     name = service
//   tracking           name = service, text1 = status name, score = status number
//   attribution_start  name = environment, text1 = log level, text2 = "background" or "foreground",
//                      text3 = "token" or "no-token" (whether an app token was given, never the token)
//   ad_revenue         name = source, text1 = payload (the placement)
//   social_init        name = service
// Secrets (SDK keys, app tokens) are never stored.
//
// Append, Flush, Close and ReportProblems are called from the main thread.
//
// The browser build has no threads: there the Append that fills a batch, or that finds the
// queue older than the writer's delay, commits it; the rest waits for the next Flush (the page
// flushes when the game is paused or its tab hidden).
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// The writer runs on a thread of its own except in the browser build.
#ifdef __EMSCRIPTEN__
#define TD_EVENT_STORE_THREAD 0
#else
#define TD_EVENT_STORE_THREAD 1
#endif
#include <vector>

struct sqlite3;

namespace td {

struct EventRecord {
    std::string kind;
    std::string name;
    std::optional<std::string> text1, text2, text3;
    std::optional<int64_t> score;
    // Stamped by Append.
    uint64_t frame = 0;
    double gameTime = 0;
    int64_t unixMs = 0;
    int64_t session = 0;
};

class EventStore {
  public:
    struct Options {
        size_t batchSize = 256;      // a full batch wakes the writer at once
        int maxDelayMs = 200;        // otherwise it commits at least this often
        size_t memoryBound = 50000;  // events kept in memory while the store cannot be written
        int retryMs = 3000;          // how often an unwritable store is tried again
    };

    EventStore();
    explicit EventStore(Options options);
    ~EventStore();
    EventStore(const EventStore&) = delete;
    EventStore& operator=(const EventStore&) = delete;

    static std::string FileIn(const std::string& profileDir);

    // Opens (or creates, folders included) the file and starts the writer. False when the file
    // cannot be opened now: that is logged, and the writer keeps trying.
    bool Open(const std::string& file);
    // Flushes, stops the writer and closes the file; events that could not be written are
    // reported. The store can be opened again afterwards.
    void Close();
    bool isOpen() const { return m_started; }
    const std::string& path() const { return m_path; }

    void Append(EventRecord event);
    // Waits until everything appended so far is committed; false when it could not be (or the
    // store was never opened).
    bool Flush();
    // Waits, at most timeout, until the writer has committed n events in all, without asking it
    // to commit sooner; false when it has not by then. For callers that must see the writer's
    // own pace (a full batch, the delay), where Flush() would force the commit.
    bool WaitUntilWritten(uint64_t n, std::chrono::milliseconds timeout);
    // Logs, once, what went wrong on the writer thread.
    void ReportProblems();

    size_t queued() const;
    uint64_t written() const;
    uint64_t dropped() const;
    // The events not yet committed, oldest first.
    std::vector<EventRecord> Queued() const;

    // Reads a store file (read-only); false with the reason when it cannot.
    static bool ReadAll(const std::string& file, std::vector<EventRecord>& out, std::string& error);

  private:
    void WriterLoop();
    // Commits what is queued (the lock is let go while writing) and marks the flushes asked
    // so far as served.
    void WriteQueuedLocked(std::unique_lock<std::mutex>& lk);
    bool EnsureOpen(std::string& problem, std::vector<std::string>& notes);
    bool WriteBatch(const std::vector<EventRecord>& batch, std::string& problem);
    void CloseDb();
    void TrimLocked();

    Options m_options;
    std::string m_path;
    int64_t m_session = 0;
    bool m_started = false;
    sqlite3* m_db = nullptr;  // the writer's (opened before it starts, closed after it stops)

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<EventRecord> m_queue;
    uint64_t m_flushRequested = 0;
    uint64_t m_flushServed = 0;
    uint64_t m_written = 0;
    uint64_t m_dropped = 0;
    bool m_stop = false;
    bool m_failing = false;
    std::string m_problem;             // the writer's last failure, for the main thread
    std::vector<std::string> m_notes;  // informational lines for the main thread
    bool m_problemLogged = false;
    bool m_boundLogged = false;
    std::thread m_writer;
    std::chrono::steady_clock::time_point m_queueStarted;  // threadless: when the queue began
};

}  // namespace td
