/*
 * Queues events in memory and commits them to a SQLite file in batches, from a writer thread or,
 * in the threadless build, from Append and Flush. WriteQueuedLocked carries events from the queue
 * to the file: it takes the whole queue under the mutex, writes with the mutex released, and puts
 * the batch back if that fails. The mutex guards the queue, counters and flags; m_db has no lock
 * and relies on Open using it before the writer starts and Close after the writer is joined. What
 * goes wrong in a write is kept as text and logged later by ReportProblems.
 */
#include "platform/event_store.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/storage_sync.h"
#include "engine/core/time.h"
#include "engine/prefs/prefs_file.h"

namespace fs = std::filesystem;

namespace td {
namespace {

// The insert below leaves out id, so SQLite numbers the rows itself, and ReadAll sorts by that
// number to get them back in the order they were written.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS events ("
    " id INTEGER PRIMARY KEY,"
    " session INTEGER NOT NULL,"
    " frame INTEGER NOT NULL,"
    " game_time REAL NOT NULL,"
    " unix_ms INTEGER NOT NULL,"
    " kind TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " text1 TEXT, text2 TEXT, text3 TEXT,"
    " score INTEGER);"
    "CREATE INDEX IF NOT EXISTS events_kind ON events(kind);";

constexpr const char* kInsert =
    "INSERT INTO events (session, frame, game_time, unix_ms, kind, name, text1, text2, text3, score)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

int64_t NowUnixMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// An absent text is stored as NULL and an empty one as empty text; ColumnText keeps the same
// difference when reading.
void BindText(sqlite3_stmt* st, int i, const std::optional<std::string>& t) {
    if (t)
        sqlite3_bind_text(st, i, t->data(), int(t->size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(st, i);
}

std::optional<std::string> ColumnText(sqlite3_stmt* st, int i) {
    if (sqlite3_column_type(st, i) == SQLITE_NULL) return std::nullopt;
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    // The length comes from SQLite, so a zero byte inside the text does not cut it short. It is
    // asked for after sqlite3_column_text, which may convert the value and change its size.
    return std::string(p ? p : "", size_t(sqlite3_column_bytes(st, i)));
}

// "<file>.corrupt-N" with the first N that is free.
std::string AsideName(const std::string& file) {
    std::error_code ec;
    for (int n = 1;; ++n) {
        std::string cand = file + ".corrupt-" + std::to_string(n);
        if (!fs::exists(cand, ec)) return cand;
    }
}

}  // namespace

EventStore::EventStore() : EventStore(Options{}) {}
// The construction time serves as the session number, so events keep the same session when this
// object closes one file and opens another.
EventStore::EventStore(Options options) : m_options(options), m_session(NowUnixMs()) {}
EventStore::~EventStore() {
    Close();
}

std::string EventStore::FileIn(const std::string& profileDir) {
    return (fs::path(profileDir) / "events.sqlite").string();
}

bool EventStore::Open(const std::string& file) {
    // Ends an earlier writer first; assigning to m_writer while it still holds a running thread
    // would terminate the program.
    Close();
    m_path = file;
    {
        std::lock_guard lk(m_mutex);
        m_stop = false;
        m_failing = false;
        m_problem.clear();
        m_problemLogged = false;
    }
    std::string problem;
    std::vector<std::string> notes;
    const bool ok = EnsureOpen(problem, notes);
    for (auto& n : notes) Log(n);
    if (!ok) {
        std::lock_guard lk(m_mutex);
        // Makes the writer wait retryMs between tries, and makes it try the open again even when
        // no event is queued.
        m_failing = true;
        m_problem = problem;
    }
    ReportProblems();
    // Set after a failed open as well, so that Flush and Close work with the retrying writer;
    // isOpen() is then true although no file is open.
    m_started = true;
#if TD_EVENT_STORE_THREAD
    m_writer = std::thread([this] { WriterLoop(); });
#endif
    return ok;
}

void EventStore::Close() {
    if (!m_started) return;
    Flush();
    {
        std::lock_guard lk(m_mutex);
        // Set under the mutex, so the writer cannot check its wait condition, miss the change and
        // then sleep through the notification.
        m_stop = true;
    }
    m_wake.notify_all();
#if TD_EVENT_STORE_THREAD
    // The writer makes one more pass before it ends. Only after the join may this thread touch
    // m_db.
    m_writer.join();
#endif
    m_started = false;
    CloseDb();
    // Must come before the lock below: it takes m_mutex itself, and a std::mutex cannot be locked
    // twice by one thread.
    ReportProblems();
    std::lock_guard lk(m_mutex);
    if (!m_queue.empty())
        LogError("event store " + m_path + ": " + std::to_string(m_queue.size()) +
                 " events could not be written and are lost");
    m_queue.clear();
}

void EventStore::CloseDb() {
    if (m_db) sqlite3_close(m_db);
    m_db = nullptr;
}

bool EventStore::EnsureOpen(std::string& problem, std::vector<std::string>& notes) {
    if (m_db) return true;
    std::error_code ec;
    const fs::path parent = fs::path(m_path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    // The second attempt is for the fresh file after the first has moved a bad one aside; a second
    // failure is final for this call.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A named pipe in the store's place would block the open (or its first read) forever.
        if (std::string odd = prefs::NotARegularFile(m_path); !odd.empty()) {
            problem = odd;
            return false;
        }
        int rc = sqlite3_open_v2(m_path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        bool wrongLayout = false;
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(m_db, 2000);
            rc = sqlite3_exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                              nullptr);
            // An "events" table of other columns either fails the schema line (its index names a
            // missing column) or passes it and then takes no row: such a file is no event store,
            // and is moved aside like a damaged one. Busy, I/O and permission errors are not
            // SQLITE_ERROR and leave the file alone.
            if (rc == SQLITE_OK) {
                rc = sqlite3_exec(m_db, kSchema, nullptr, nullptr, nullptr);
                wrongLayout = (rc & 0xff) == SQLITE_ERROR;
            }
            if (rc == SQLITE_OK) {
                sqlite3_stmt* st = nullptr;
                // Compiling the insert without running it shows whether all its columns exist. No
                // row is written.
                rc = sqlite3_prepare_v2(m_db, kInsert, -1, &st, nullptr);
                sqlite3_finalize(st);
                wrongLayout = rc != SQLITE_OK;
            }
        }
        if (rc == SQLITE_OK) return true;
        // Read before CloseDb, since the message belongs to the connection. Without a connection
        // only the code can be put into words.
        problem = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        if (wrongLayout) problem = "not laid out as an event store (" + problem + ")";
        // The low byte of an extended result code is its primary code: SQLITE_IOERR_READ is 266,
        // and 266 & 0xff gives 10, SQLITE_IOERR.
        const int primary = rc & 0xff;
        CloseDb();
        if (attempt == 0 && (wrongLayout || primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)) {
            const std::string aside = AsideName(m_path);
            fs::rename(m_path, aside, ec);
            if (ec) {
                problem += " (and it could not be moved aside: " + ec.message() + ")";
                return false;
            }
            // These side files belong to the file just moved; SQLite must not find them beside the
            // new database of the same name.
            fs::remove(m_path + "-wal", ec);
            fs::remove(m_path + "-shm", ec);
            // Handed to the caller because this may run on the writer thread. The problem text
            // stays filled even if the second attempt succeeds, so callers must go by the return
            // value.
            notes.push_back("event store " + m_path + " was not readable (" + problem + "); moved aside as " +
                            aside + " and started afresh");
            continue;
        }
        return false;
    }
    return false;
}

// Writes the batch as one transaction, so a failure leaves none of its rows behind and the caller
// can queue the whole batch again without storing events twice. An empty batch succeeds at once,
// which lets a failing store recover by being reopened alone.
bool EventStore::WriteBatch(const std::vector<EventRecord>& batch, std::string& problem) {
    if (batch.empty()) return true;
    sqlite3_stmt* st = nullptr;
    auto fail = [&] {
        // Taken first, because the rollback would replace the connection's last error.
        problem = sqlite3_errmsg(m_db);
        if (st) sqlite3_finalize(st);
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    // IMMEDIATE asks for the write lock now, so another program holding it is met here, after the
    // busy timeout, and not halfway through the rows. No transaction has begun on failure, so
    // there is nothing to roll back.
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        problem = sqlite3_errmsg(m_db);
        return false;
    }
    if (sqlite3_prepare_v2(m_db, kInsert, -1, &st, nullptr) != SQLITE_OK) return fail();
    for (const EventRecord& e : batch) {
        sqlite3_bind_int64(st, 1, e.session);
        sqlite3_bind_int64(st, 2, int64_t(e.frame));
        sqlite3_bind_double(st, 3, e.gameTime);
        sqlite3_bind_int64(st, 4, e.unixMs);
        sqlite3_bind_text(st, 5, e.kind.data(), int(e.kind.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 6, e.name.data(), int(e.name.size()), SQLITE_TRANSIENT);
        BindText(st, 7, e.text1);
        BindText(st, 8, e.text2);
        BindText(st, 9, e.text3);
        // Resetting a statement keeps its bound values, so an absent score must be bound as NULL
        // or the row would take the score of the one before.
        if (e.score)
            sqlite3_bind_int64(st, 10, *e.score);
        else
            sqlite3_bind_null(st, 10);
        if (sqlite3_step(st) != SQLITE_DONE) return fail();
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // Cleared so that fail() does not finalize the statement a second time when the commit fails.
    st = nullptr;
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail();
    storage::Committed();
    return true;
}

void EventStore::WriterLoop() {
    using namespace std::chrono;
    std::unique_lock lk(m_mutex);
    for (;;) {
        // While the store fails, only a flush, the stop or the retry interval wakes the writer.
        const auto delay = milliseconds(m_failing ? m_options.retryMs : m_options.maxDelayMs);
        // The result is ignored on purpose: after a timeout the pass runs too, and that is how a
        // batch that never fills gets written.
        m_wake.wait_for(lk, delay, [&] {
            return m_stop || m_flushRequested > m_flushServed ||
                   (!m_failing && m_queue.size() >= m_options.batchSize);
        });
        // Read before the pass, which releases the lock. A stop that arrives during the write is
        // then seen in the next round, after one more pass.
        const bool stopping = m_stop;
        WriteQueuedLocked(lk);
        if (stopping) return;
    }
}

void EventStore::WriteQueuedLocked(std::unique_lock<std::mutex>& lk) {
    // Taken in the same hold of the lock as the queue, so it covers just the flushes whose events
    // are in this batch. If it is 3 and a fourth flush is asked for during the write, 3 is marked
    // served and the fourth waits for the next pass.
    const uint64_t generation = m_flushRequested;
    std::vector<EventRecord> batch(std::make_move_iterator(m_queue.begin()), std::make_move_iterator(m_queue.end()));
    m_queue.clear();
    const bool wasFailing = m_failing;
    lk.unlock();

    std::string problem;
    std::vector<std::string> notes;
    bool ok = true;
    if (!batch.empty() || wasFailing) ok = EnsureOpen(problem, notes) && WriteBatch(batch, problem);

    lk.lock();
    for (auto& n : notes) m_notes.push_back(std::move(n));
    if (ok) {
        m_written += batch.size();
        m_failing = false;
    } else {
        // Goes in front of events appended during the write, which keeps the queue oldest first
        // and lets the trim drop the oldest.
        m_queue.insert(m_queue.begin(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
        TrimLocked();
        m_failing = true;
        m_problem = problem;
        // A connection that failed mid-write is reopened on the next try.
        lk.unlock();
        CloseDb();
        lk.lock();
    }
    // Served means tried, not committed. A failed pass counts too, or Flush would wait for as long
    // as the store stays broken.
    m_flushServed = generation;
    m_done.notify_all();
}

// The queue can pass the bound when a failed batch returns: with a bound of 50000, a batch of 200
// put back before 49900 newer events makes 50100, and the oldest 100 are dropped. The caller holds
// the mutex.
void EventStore::TrimLocked() {
    while (m_queue.size() > m_options.memoryBound) {
        m_queue.pop_front();
        ++m_dropped;
    }
}

// Overwrites any stamps the caller has set. It works before Open as well; the events then wait in
// the queue up to the memory bound.
void EventStore::Append(EventRecord e) {
    e.frame = Time::frameCount();
    e.gameTime = Time::timeAsDouble();
    e.unixMs = NowUnixMs();
    e.session = m_session;
    bool wake = false;
    {
        std::lock_guard lk(m_mutex);
        if (m_queue.size() >= m_options.memoryBound) {
            m_queue.pop_front();
            ++m_dropped;
        }
        m_queue.push_back(std::move(e));
        // Equality, so the append that fills the batch wakes the writer and the ones after it do
        // not notify again.
        wake = m_started && m_queue.size() == m_options.batchSize;
    }
#if TD_EVENT_STORE_THREAD
    if (wake) m_wake.notify_one();
#else
    // No writer thread: a full batch is committed here, in the frame that filled it, and so is
    // the queue once its oldest event has waited longer than the writer would have.
    const auto now = std::chrono::steady_clock::now();
    // A zero time means no wait is being measured. With a delay of 200 ms, an event at 0 ms starts
    // the wait and one at 250 ms commits both; with no later append, the first stays queued until
    // a flush.
    if (m_queueStarted == std::chrono::steady_clock::time_point{}) m_queueStarted = now;
    if (m_started && now - m_queueStarted >= std::chrono::milliseconds(m_options.maxDelayMs)) wake = true;
    if (wake) {
        m_queueStarted = {};
        std::unique_lock lk(m_mutex);
        WriteQueuedLocked(lk);
    }
#endif
}

bool EventStore::Flush() {
    if (!m_started) {
        ReportProblems();
        return false;
    }
    bool ok;
    {
        std::unique_lock lk(m_mutex);
        // A count and not a flag, so this call waits for a pass that began after its own request.
        const uint64_t target = ++m_flushRequested;
#if TD_EVENT_STORE_THREAD
        m_wake.notify_all();
        m_done.wait(lk, [&] { return m_flushServed >= target; });
#else
        WriteQueuedLocked(lk);
        (void)target;
#endif
        // Being served does not show success, so the outcome is read from the state the pass left
        // behind.
        ok = !m_failing && m_queue.empty();
    }
    ReportProblems();
    return ok;
}

bool EventStore::WaitUntilWritten(uint64_t n, std::chrono::milliseconds timeout) {
    std::unique_lock lk(m_mutex);
    // With no writer running nothing would signal m_done, so the answer is given at once.
    if (!m_started) return m_written >= n;
    // The writer signals m_done after every pass, committed or not.
    return m_done.wait_for(lk, timeout, [&] { return m_written >= n; });
}

// Copies the texts under the lock and logs after releasing it, so logging does not hold up the
// writer. A write problem is logged once per Open, even if the store recovers and fails again.
void EventStore::ReportProblems() {
    std::vector<std::string> notes;
    std::string problem;
    bool bound = false;
    {
        std::lock_guard lk(m_mutex);
        notes.swap(m_notes);
        if (m_failing && !m_problemLogged) {
            m_problemLogged = true;
            problem = m_problem;
        }
        if (m_dropped > 0 && !m_boundLogged) {
            m_boundLogged = true;
            bound = true;
        }
    }
    for (auto& n : notes) Log(n);
    const std::string where = m_path.empty() ? "(in memory)" : m_path;
    if (!problem.empty())
        LogError("event store " + where + " cannot be written: " + problem +
                 "; events are kept in memory and the store is tried again later");
    if (bound)
        LogError("event store " + where + ": more than " + std::to_string(m_options.memoryBound) +
                 " events are waiting; the oldest are dropped");
}

size_t EventStore::queued() const {
    std::lock_guard lk(m_mutex);
    return m_queue.size();
}
uint64_t EventStore::written() const {
    std::lock_guard lk(m_mutex);
    return m_written;
}
uint64_t EventStore::dropped() const {
    std::lock_guard lk(m_mutex);
    return m_dropped;
}
std::vector<EventRecord> EventStore::Queued() const {
    std::lock_guard lk(m_mutex);
    return {m_queue.begin(), m_queue.end()};
}

bool EventStore::ReadAll(const std::string& file, std::vector<EventRecord>& out, std::string& error) {
    out.clear();
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        error = "no event store at " + file;
        return false;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        error = file + ": " + (db ? sqlite3_errmsg(db) : "cannot be opened");
        // A failed open can still leave a connection to release; closing a null one does nothing.
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* st = nullptr;
    const char* sql =
        "SELECT session, frame, game_time, unix_ms, kind, name, text1, text2, text3, score FROM events ORDER "
        "BY id";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        error = file + " is not an event store: " + sqlite3_errmsg(db);
        sqlite3_close(db);
        return false;
    }
    int rc;
    // Rows read before an error stay in out, so a false return does not mean that out is empty.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        EventRecord e;
        e.session = sqlite3_column_int64(st, 0);
        e.frame = uint64_t(sqlite3_column_int64(st, 1));
        e.gameTime = sqlite3_column_double(st, 2);
        e.unixMs = sqlite3_column_int64(st, 3);
        e.kind = ColumnText(st, 4).value_or("");
        e.name = ColumnText(st, 5).value_or("");
        e.text1 = ColumnText(st, 6);
        e.text2 = ColumnText(st, 7);
        e.text3 = ColumnText(st, 8);
        if (sqlite3_column_type(st, 9) != SQLITE_NULL) e.score = sqlite3_column_int64(st, 9);
        out.push_back(std::move(e));
    }
    const bool ok = rc == SQLITE_DONE;
    if (!ok) error = file + ": " + sqlite3_errmsg(db);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok;
}

}  // namespace td
