#include "engine/prefs/prefs_file.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/storage_sync.h"

namespace td::prefs {
namespace {

// Marks a file as ours in the SQLite header ("TDPR"), so another program's database found at
// the store's path is recognised as not being a store.
constexpr int kApplicationId = 0x54445052;
constexpr int kLayoutVersion = 1;

const char* const kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL CHECK (kind IN "
    "(0, 1)), "
    "text TEXT, number INTEGER)";

// SQLite's own verdict on the file's contents; anything else (busy, I/O, permissions, memory)
// says nothing about the data, so the file must be left where it is.
OpenOutcome Classify(int rc) {
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return OpenOutcome::Unreadable;
        default:
            return OpenOutcome::Unavailable;
    }
}

// Log lines are one line each.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

std::string ErrorText(sqlite3* db, int rc) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return OneLine(text) + " (code " + std::to_string(rc) + ")";
}

// "file:" address of a path, for opening with URI parameters.
std::string FileUri(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += char(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

std::string ColumnText(sqlite3_stmt* st, int col) {
    const unsigned char* t = sqlite3_column_text(st, col);
    if (!t) return {};
    // Byte count, not strlen: a value may hold a zero byte.
    return std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(st, col)));
}

// Runs a statement, handing each row to `row`; returns the SQLite result code.
template <typename RowFn>
int Query(sqlite3* db, const char* sql, RowFn&& row) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) row(st);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int Exec(sqlite3* db, const char* sql) {
    return Query(db, sql, [](sqlite3_stmt*) {});
}

int64_t QueryInt(sqlite3* db, const char* sql, int& rc) {
    int64_t value = 0;
    rc = Query(db, sql, [&](sqlite3_stmt* st) { value = sqlite3_column_int64(st, 0); });
    return value;
}

// Checks that the open database is a sound store and loads its values. `empty` is set when the
// file holds no tables at all (a new file), which is not an error.
OpenOutcome Verify(sqlite3* db, bool checkIntegrity, std::map<std::string, PrefEntry>& values, bool& empty,
                   std::string& why) {
    int rc = SQLITE_OK;
    // The first read of the header is where "not a database" shows.
    int64_t appId = QueryInt(db, "PRAGMA application_id", rc);
    if (rc != SQLITE_OK) {
        why = ErrorText(db, rc);
        return Classify(rc);
    }
    int64_t layout = QueryInt(db, "PRAGMA user_version", rc);
    if (rc != SQLITE_OK) {
        why = ErrorText(db, rc);
        return Classify(rc);
    }

    std::vector<std::string> problems;
    if (checkIntegrity) {
        rc = Query(db, "PRAGMA integrity_check(3)",
                   [&](sqlite3_stmt* st) { problems.push_back(ColumnText(st, 0)); });
        if (rc != SQLITE_OK) {
            why = "integrity check: " + ErrorText(db, rc);
            return Classify(rc);
        }
        if (problems.size() != 1 || problems[0] != "ok") {
            why = "integrity check failed:";
            for (auto& p : problems) why += " " + OneLine(p) + ";";
            return OpenOutcome::Unreadable;
        }
    }

    int64_t objects = QueryInt(db, "SELECT count(*) FROM sqlite_master", rc);
    if (rc != SQLITE_OK) {
        why = ErrorText(db, rc);
        return Classify(rc);
    }
    empty = objects == 0 && appId == 0;
    values.clear();
    if (empty) return OpenOutcome::Opened;

    // Files written before the header was stamped carry application id 0 and layout 0.
    if (appId != 0 && appId != kApplicationId) {
        why = "not a preferences store (application id " + std::to_string(appId) + ")";
        return OpenOutcome::Unreadable;
    }
    if (layout > kLayoutVersion) {
        why = "store layout " + std::to_string(layout) + " is newer than this game's";
        return OpenOutcome::Unreadable;
    }
    std::vector<std::string> columns;
    rc = Query(db, "PRAGMA table_info(prefs)",
               [&](sqlite3_stmt* st) { columns.push_back(ColumnText(st, 1)); });
    if (rc != SQLITE_OK) {
        why = ErrorText(db, rc);
        return Classify(rc);
    }
    if (columns != std::vector<std::string>{"key", "kind", "text", "number"}) {
        why = columns.empty() ? "no prefs table" : "prefs table has unexpected columns";
        return OpenOutcome::Unreadable;
    }

    std::string badKey;
    rc = Query(db, "SELECT key, kind, text, number FROM prefs", [&](sqlite3_stmt* st) {
        PrefEntry e;
        e.key = ColumnText(st, 0);
        int64_t kind = sqlite3_column_int64(st, 1);
        if (sqlite3_column_type(st, 1) != SQLITE_INTEGER || (kind != 0 && kind != 1)) {
            if (badKey.empty()) badKey = e.key.empty() ? "<empty>" : e.key;
            return;
        }
        e.isInt = kind == 1;
        if (e.isInt)
            e.number = sqlite3_column_int64(st, 3);
        else
            e.text = ColumnText(st, 2);
        values[e.key] = std::move(e);
    });
    if (rc != SQLITE_OK) {
        why = ErrorText(db, rc);
        return Classify(rc);
    }
    if (!badKey.empty()) {
        why = "key '" + badKey + "' has an unknown kind of value";
        return OpenOutcome::Unreadable;
    }
    return OpenOutcome::Opened;
}

bool Exists(const std::string& path) {
    struct stat st;
    // Anything but "no such file" (a dangling link, no permission to look) counts as taken.
    return lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

bool RenameNoReplace(const std::string& from, const std::string& to, std::string& why) {
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    int err = errno;
#else
    int err = ENOSYS;  // no renameat2 (the browser's file system)
#endif
    if (err == EINVAL || err == ENOSYS) {
        // A file system without no-replace renames: a hard link refuses an existing name too.
        if (link(from.c_str(), to.c_str()) == 0) {
            unlink(from.c_str());
            return true;
        }
        err = errno;
    }
    why = std::strerror(err);
    errno = err;
    return false;
}

const char* const kSidecars[] = {"-wal", "-shm", "-journal"};

}  // namespace

std::string NotARegularFile(const std::string& path) {
    for (const std::string& name : {path, path + "-wal", path + "-shm", path + "-journal"}) {
        struct stat st;
        if (stat(name.c_str(), &st) != 0 || S_ISREG(st.st_mode)) continue;
        return "'" + name + "' is " + (S_ISDIR(st.st_mode) ? "a folder" : S_ISFIFO(st.st_mode) ? "a named pipe" : "not a regular file");
    }
    return "";
}

PrefsFile::~PrefsFile() {
    Close();
}

void PrefsFile::Close() {
    sqlite3_finalize(m_put);
    sqlite3_finalize(m_del);
    m_put = m_del = nullptr;
    // The last connection to close folds the write-ahead log into the file and removes it.
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
}

OpenOutcome PrefsFile::Open(const std::string& path, int busyTimeoutMs,
                            std::map<std::string, PrefEntry>& values, std::string& why) {
    Close();
    values.clear();
    // Opening a named pipe would wait for a writer forever, and a device is no store: such a
    // file is out of reach like a locked one, never moved and never written.
    if (std::string odd = NotARegularFile(path); !odd.empty()) {
        why = odd;
        return OpenOutcome::Unavailable;
    }
    bool checked = false;
    if (Exists(path)) {
        // Judge an existing file through a read-only connection first: closing a read-write one
        // on a damaged file would delete the write-ahead log beside it, which has to be moved
        // aside with the file. A failure here that is not about the contents (a hot journal
        // that needs writing, say) is left to the read-write open below.
        sqlite3* probe = nullptr;
        int rc = sqlite3_open_v2(path.c_str(), &probe, SQLITE_OPEN_READONLY, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_extended_result_codes(probe, 1);
            sqlite3_busy_timeout(probe, busyTimeoutMs);
            bool empty = false;
            OpenOutcome o = Verify(probe, true, values, empty, why);
            if (o == OpenOutcome::Unreadable) {
                sqlite3_close_v2(probe);
                values.clear();
                return o;
            }
            checked = o == OpenOutcome::Opened;
        }
        sqlite3_close_v2(probe);
    }
    auto fail = [&](int rc) {
        why = ErrorText(m_db, rc);
        Close();
        return Classify(rc);
    };
    int rc = sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, busyTimeoutMs);

    bool empty = false;
    OpenOutcome verdict = Verify(m_db, !checked, values, empty, why);
    if (verdict != OpenOutcome::Opened) {
        Close();
        values.clear();
        return verdict;
    }

    // Write-ahead log with full syncs: a commit appends to the log and syncs it once, and a kill
    // at any moment leaves either the previous or the new state. When the file system cannot
    // hold a log, a rollback journal with a directory sync after each commit is as safe.
    std::string mode;
    rc = Query(m_db, "PRAGMA journal_mode=WAL", [&](sqlite3_stmt* st) { mode = ColumnText(st, 0); });
    if (rc != SQLITE_OK) return fail(rc);
    if (mode == "wal")
        rc = Exec(m_db, "PRAGMA synchronous=FULL");
    else if ((rc = Exec(m_db, "PRAGMA journal_mode=DELETE")) == SQLITE_OK)
        rc = Exec(m_db, "PRAGMA synchronous=EXTRA");
    if (rc != SQLITE_OK) return fail(rc);

    if (empty) {
        // Table and header stamp in one transaction, so a kill leaves a new file empty or whole.
        char stamp[160];
        std::snprintf(stamp, sizeof stamp, "PRAGMA application_id=%d; PRAGMA user_version=%d;",
                      kApplicationId, kLayoutVersion);
        std::string sql = std::string("BEGIN IMMEDIATE; ") + kCreateTable + "; " + stamp + " COMMIT;";
        char* err = nullptr;
        rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &err);
        sqlite3_free(err);
        if (rc != SQLITE_OK) {
            if (!sqlite3_get_autocommit(m_db)) Exec(m_db, "ROLLBACK");
            return fail(rc);
        }
    }

    rc = sqlite3_prepare_v2(m_db,
                            "INSERT OR REPLACE INTO prefs (key, kind, text, number) VALUES (?1, ?2, ?3, ?4)",
                            -1, &m_put, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(m_db, "DELETE FROM prefs WHERE key = ?1", -1, &m_del, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    return OpenOutcome::Opened;
}

bool PrefsFile::Commit(bool clearFirst, const PrefChanges& changes, std::string& why) {
    if (!m_db) {
        why = "the store is not open";
        return false;
    }
    int rc = Exec(m_db, "BEGIN IMMEDIATE");
    if (rc == SQLITE_OK && clearFirst) rc = Exec(m_db, "DELETE FROM prefs");
    for (auto it = changes.begin(); rc == SQLITE_OK && it != changes.end(); ++it) {
        const std::string& key = it->first;
        sqlite3_stmt* st = it->second ? m_put : m_del;
        sqlite3_bind_text64(st, 1, key.data(), key.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        if (const auto& e = it->second) {
            sqlite3_bind_int(st, 2, e->isInt ? 1 : 0);
            if (e->isInt) {
                sqlite3_bind_null(st, 3);
                sqlite3_bind_int64(st, 4, e->number);
            } else {
                sqlite3_bind_text64(st, 3, e->text.data(), e->text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
                sqlite3_bind_null(st, 4);
            }
        }
        rc = sqlite3_step(st);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
    if (rc == SQLITE_OK) rc = Exec(m_db, "COMMIT");
    if (rc != SQLITE_OK) {
        why = ErrorText(m_db, rc);
        // A failed COMMIT (busy) leaves the transaction open; end it so nothing half-done lingers.
        if (!sqlite3_get_autocommit(m_db)) Exec(m_db, "ROLLBACK");
        return false;
    }
    storage::Committed();
    return true;
}

bool LoadReadOnly(const std::string& path, int busyTimeoutMs, std::map<std::string, PrefEntry>& values,
                  std::string& why) {
    if (std::string odd = NotARegularFile(path); !odd.empty()) {
        why = odd;
        return false;
    }
    int failure = SQLITE_OK;
    auto load = [&](const std::string& name, int flags) {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
        bool ok = false;
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(db, busyTimeoutMs);
            bool empty = false;
            ok = Verify(db, true, values, empty, why) == OpenOutcome::Opened;
            if (!ok) failure = sqlite3_extended_errcode(db);
        } else {
            why = ErrorText(db, rc);
            failure = rc;
        }
        sqlite3_close_v2(db);
        if (!ok) values.clear();
        return ok;
    };
    if (load(path, SQLITE_OPEN_READONLY)) return true;
    // A store kept with a write-ahead log cannot be read where its lock files cannot be made.
    // Where that is the reason, and no journal lies beside it, nobody can be writing the file and
    // the main file holds every value, so it can be read as it lies. Never while it is locked: a
    // writer may have pages of an unfinished commit in it.
    int primary = failure & 0xff;
    if (primary != SQLITE_CANTOPEN && primary != SQLITE_READONLY) return false;
    if (Exists(path + "-wal") || Exists(path + "-journal")) return false;
    return load(FileUri(path) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
}

std::string MoveAside(const std::string& path, std::string& why) {
    for (int n = 1; n < 100000; ++n) {
        std::string aside = path + ".corrupt-" + std::to_string(n);
        bool taken = Exists(aside);
        for (const char* s : kSidecars) taken = taken || Exists(aside + s);
        if (taken) continue;
        if (!RenameNoReplace(path, aside, why)) {
            if (errno == EEXIST) continue;  // taken between the look and the rename
            return "";
        }
        // The journal files belong to the moved file: a log left beside a fresh store would be
        // replayed into it.
        for (const char* s : kSidecars) {
            if (!Exists(path + s)) continue;
            if (!RenameNoReplace(path + s, aside + s, why)) {
                why = "moved the file to '" + aside + "' but not its '" + s + "' file: " + why;
                return "";
            }
        }
        return aside;
    }
    why = "no free name to move it to";
    return "";
}

}  // namespace td::prefs
