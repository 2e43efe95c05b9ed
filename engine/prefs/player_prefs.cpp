#include "engine/prefs/player_prefs.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "engine/core/log.h"

namespace fs = std::filesystem;

namespace td {

struct PrefsStore::Impl {
    sqlite3* db = nullptr;
    std::map<std::string, PrefEntry> values;
    // Keys changed since the last flush: a value to write, or nullopt to delete.
    std::map<std::string, std::optional<PrefEntry>> pending;
    bool loggedMemoryOnly = false;
};

namespace {

bool Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    if (err) sqlite3_free(err);
    return rc == SQLITE_OK;
}

// Opens and checks a store file; nullptr (and a reason) when it is unreadable or corrupt.
sqlite3* OpenChecked(const std::string& file, std::map<std::string, PrefEntry>& values, std::string& why) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        why = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 2000);
    // Rollback journal with full syncs: a commit is on disk when it returns, and a kill at any
    // moment leaves either the old or the new state.
    if (!Exec(db, "PRAGMA journal_mode=DELETE") || !Exec(db, "PRAGMA synchronous=FULL")) {
        why = sqlite3_errmsg(db);
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) != SQLITE_OK) {
        why = sqlite3_errmsg(db);
        sqlite3_close(db);
        return nullptr;
    }
    bool okCheck = sqlite3_step(st) == SQLITE_ROW &&
                   std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok";
    sqlite3_finalize(st);
    if (!okCheck) {
        why = "integrity check failed";
        sqlite3_close(db);
        return nullptr;
    }
    if (!Exec(db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                  "text TEXT, number INTEGER)")) {
        why = sqlite3_errmsg(db);
        sqlite3_close(db);
        return nullptr;
    }
    if (sqlite3_prepare_v2(db, "SELECT key, kind, text, number FROM prefs", -1, &st, nullptr) != SQLITE_OK) {
        why = std::string("unexpected layout: ") + sqlite3_errmsg(db);
        sqlite3_close(db);
        return nullptr;
    }
    values.clear();
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        PrefEntry e;
        e.key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        e.isInt = sqlite3_column_int(st, 1) == 1;
        if (const unsigned char* t = sqlite3_column_text(st, 2)) e.text = reinterpret_cast<const char*>(t);
        e.number = sqlite3_column_int64(st, 3);
        values[e.key] = e;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        why = sqlite3_errmsg(db);
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

std::string FreeAsideName(const std::string& file) {
    for (int i = 1;; ++i) {
        std::string cand = file + ".corrupt-" + std::to_string(i);
        std::error_code ec;
        if (!fs::exists(cand, ec)) return cand;
    }
}

}  // namespace

PrefsStore::~PrefsStore() { Close(); }

bool PrefsStore::Open(const std::string& filePath) {
    Close();
    m_impl = new Impl();
    m_path = filePath;
    std::error_code ec;
    if (auto dir = fs::path(filePath).parent_path(); !dir.empty()) fs::create_directories(dir, ec);
    std::string why;
    m_impl->db = OpenChecked(filePath, m_impl->values, why);
    if (m_impl->db) return true;
    if (fs::exists(filePath, ec)) {
        std::string aside = FreeAsideName(filePath);
        fs::rename(filePath, aside, ec);
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            if (fs::exists(filePath + suffix)) fs::rename(filePath + suffix, aside + suffix, ec);
        LogError("prefs: store '" + filePath + "' is unreadable (" + why + "); moved aside to '" + aside +
                 "', starting a fresh one");
        m_impl->db = OpenChecked(filePath, m_impl->values, why);
        if (m_impl->db) return true;
    }
    LogError("prefs: no store can be made at '" + filePath + "' (" + why + "); preferences live in memory only");
    m_impl->loggedMemoryOnly = true;
    return false;
}

void PrefsStore::Close() {
    if (!m_impl) return;
    Flush();
    if (m_impl->db) sqlite3_close(m_impl->db);
    delete m_impl;
    m_impl = nullptr;
}

bool PrefsStore::isOpen() const { return m_impl && m_impl->db; }

bool PrefsStore::HasKey(const std::string& key) const { return m_impl && m_impl->values.count(key); }

void PrefsStore::DeleteKey(const std::string& key) {
    if (!m_impl || !m_impl->values.erase(key)) return;
    m_impl->pending[key] = std::nullopt;
}

void PrefsStore::DeleteAll() {
    if (!m_impl) return;
    for (auto& [k, v] : m_impl->values) m_impl->pending[k] = std::nullopt;
    m_impl->values.clear();
}

void PrefsStore::SetString(const std::string& key, const std::string& value) {
    if (!m_impl) m_impl = new Impl();
    PrefEntry e{key, false, value, 0};
    m_impl->values[key] = e;
    m_impl->pending[key] = e;
}

void PrefsStore::SetInt(const std::string& key, int64_t value) {
    if (!m_impl) m_impl = new Impl();
    PrefEntry e{key, true, "", value};
    m_impl->values[key] = e;
    m_impl->pending[key] = e;
}

std::string PrefsStore::GetString(const std::string& key, const std::string& def) const {
    auto e = Get(key);
    return e && !e->isInt ? e->text : def;
}

int64_t PrefsStore::GetInt(const std::string& key, int64_t def) const {
    auto e = Get(key);
    return e && e->isInt ? e->number : def;
}

std::optional<PrefEntry> PrefsStore::Get(const std::string& key) const {
    if (!m_impl) return std::nullopt;
    auto it = m_impl->values.find(key);
    if (it == m_impl->values.end()) return std::nullopt;
    return it->second;
}

std::vector<PrefEntry> PrefsStore::All() const {
    std::vector<PrefEntry> out;
    if (m_impl)
        for (auto& [k, v] : m_impl->values) out.push_back(v);
    return out;
}

bool PrefsStore::dirty() const { return m_impl && !m_impl->pending.empty(); }

bool PrefsStore::Flush() {
    if (!m_impl || m_impl->pending.empty()) return true;
    sqlite3* db = m_impl->db;
    if (!db) return false;
    if (!Exec(db, "BEGIN IMMEDIATE")) {
        LogError(std::string("prefs: cannot start a commit: ") + sqlite3_errmsg(db));
        return false;
    }
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* del = nullptr;
    bool ok = sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs (key, kind, text, number) VALUES (?, ?, ?, ?)", -1,
                                 &put, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "DELETE FROM prefs WHERE key = ?", -1, &del, nullptr) == SQLITE_OK;
    for (auto it = m_impl->pending.begin(); ok && it != m_impl->pending.end(); ++it) {
        const std::string& key = it->first;
        if (it->second) {
            const PrefEntry& e = *it->second;
            sqlite3_reset(put);
            sqlite3_bind_text(put, 1, key.c_str(), int(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(put, 2, e.isInt ? 1 : 0);
            if (e.isInt) sqlite3_bind_null(put, 3);
            else sqlite3_bind_text(put, 3, e.text.c_str(), int(e.text.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(put, 4, e.number);
            ok = sqlite3_step(put) == SQLITE_DONE;
        } else {
            sqlite3_reset(del);
            sqlite3_bind_text(del, 1, key.c_str(), int(key.size()), SQLITE_TRANSIENT);
            ok = sqlite3_step(del) == SQLITE_DONE;
        }
    }
    sqlite3_finalize(put);
    sqlite3_finalize(del);
    if (!ok || !Exec(db, "COMMIT")) {
        LogError(std::string("prefs: commit failed: ") + sqlite3_errmsg(db));
        Exec(db, "ROLLBACK");
        return false;  // pending changes are kept for the next flush
    }
    m_impl->pending.clear();
    return true;
}

namespace {
PrefsStore& GlobalStore() {
    static PrefsStore s;
    return s;
}
}  // namespace

void PlayerPrefs::Open(const std::string& filePath) { GlobalStore().Open(filePath); }
void PlayerPrefs::Close() { GlobalStore().Close(); }
PrefsStore& PlayerPrefs::store() { return GlobalStore(); }

std::string DefaultProfileDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/tallydash";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/tallydash";
    return "tallydash-profile";
}

std::string PrefsFileIn(const std::string& profileDir) { return profileDir + "/prefs.sqlite"; }

}  // namespace td
