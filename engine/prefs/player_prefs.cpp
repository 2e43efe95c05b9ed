#include "engine/prefs/player_prefs.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "engine/core/log.h"
#include "engine/prefs/prefs_file.h"

namespace fs = std::filesystem;

namespace td {

struct PrefsStore::Impl {
    prefs::PrefsFile file;
    std::map<std::string, PrefEntry> values;
    prefs::PrefChanges pending;  // keys changed since the last flush
    bool clearAll = false;       // DeleteAll() since the last flush: empty the file first
    bool loadedFromFile = false;
    bool commitFailing = false;  // the last flush failed; its error is already logged
};

PrefsStore::PrefsStore() = default;
PrefsStore::~PrefsStore() {
    Close();
}

PrefsStore::Impl& PrefsStore::impl() {
    // Values set before Open() (or after Close()) live in memory only.
    if (!m_impl) m_impl = std::make_unique<Impl>();
    return *m_impl;
}

bool PrefsStore::Open(const std::string& filePath) {
    Close();
    Impl& s = impl();
    m_path = filePath;
    if (filePath.empty()) {
        LogError("prefs: no store file given; preferences live in memory only");
        return false;
    }
    std::error_code ec;
    if (auto dir = fs::path(filePath).parent_path(); !dir.empty()) fs::create_directories(dir, ec);

    std::string why;
    prefs::OpenOutcome outcome = s.file.Open(filePath, m_busyTimeoutMs, s.values, why);
    if (outcome == prefs::OpenOutcome::Opened) {
        s.loadedFromFile = true;
        return true;
    }

    if (outcome == prefs::OpenOutcome::Unreadable) {
        std::string moveWhy;
        std::string aside = prefs::MoveAside(filePath, moveWhy);
        if (aside.empty()) {
            LogError("prefs: store '" + filePath + "' is unreadable (" + why +
                     ") and cannot be moved aside (" + moveWhy +
                     "); it is left as it is and preferences live in memory only");
            return false;
        }
        LogError("prefs: store '" + filePath + "' is unreadable (" + why + "); moved aside to '" + aside +
                 "', starting a fresh store");
        outcome = s.file.Open(filePath, m_busyTimeoutMs, s.values, why);
        if (outcome == prefs::OpenOutcome::Opened) {
            s.loadedFromFile = true;
            return true;
        }
        LogError("prefs: no fresh store can be made at '" + filePath + "' (" + why +
                 "); preferences live in memory only");
        return false;
    }

    // Out of reach for writing, but the values may still be readable (a read-only profile).
    // Either way the file is never written this session: writing defaults over progress that
    // could not be read would lose it.
    struct stat st;
    std::string readWhy;
    if (lstat(filePath.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        prefs::LoadReadOnly(filePath, m_busyTimeoutMs, s.values, readWhy)) {
        s.loadedFromFile = true;
        LogError("prefs: store '" + filePath + "' cannot be written (" + why +
                 "); its values are read, changes live in memory only");
        return false;
    }
    LogError("prefs: no store can be opened at '" + filePath + "' (" + why +
             "); preferences live in memory only");
    return false;
}

void PrefsStore::Close() {
    if (!m_impl) return;
    if (m_impl->file.isOpen() && dirty() && !Flush())
        LogError("prefs: " + std::to_string(m_impl->pending.size()) + " change(s) to '" + m_path +
                 "' could not be written and are lost");
    m_impl.reset();
}

bool PrefsStore::isOpen() const {
    return m_impl && m_impl->file.isOpen();
}
bool PrefsStore::loadedFromFile() const {
    return m_impl && m_impl->loadedFromFile;
}

bool PrefsStore::HasKey(const std::string& key) const {
    return m_impl && m_impl->values.count(key);
}

void PrefsStore::DeleteKey(const std::string& key) {
    if (!m_impl || !m_impl->values.erase(key)) return;
    m_impl->pending[key] = std::nullopt;
}

void PrefsStore::DeleteAll() {
    if (!m_impl) return;
    m_impl->values.clear();
    m_impl->pending.clear();
    // Clears the file as a whole, keys another process added included.
    m_impl->clearAll = true;
}

void PrefsStore::SetString(const std::string& key, const std::string& value) {
    PrefEntry e{key, false, value, 0};
    impl().values[key] = e;
    m_impl->pending[key] = std::move(e);
}

void PrefsStore::SetInt(const std::string& key, int64_t value) {
    PrefEntry e{key, true, "", value};
    impl().values[key] = e;
    m_impl->pending[key] = std::move(e);
}

std::string PrefsStore::GetString(const std::string& key, const std::string& def) const {
    if (!m_impl) return def;
    auto it = m_impl->values.find(key);
    return it != m_impl->values.end() && !it->second.isInt ? it->second.text : def;
}

int64_t PrefsStore::GetInt(const std::string& key, int64_t def) const {
    if (!m_impl) return def;
    auto it = m_impl->values.find(key);
    return it != m_impl->values.end() && it->second.isInt ? it->second.number : def;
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

bool PrefsStore::dirty() const {
    return m_impl && (m_impl->clearAll || !m_impl->pending.empty());
}

bool PrefsStore::Flush() {
    if (!dirty()) return true;
    Impl& s = *m_impl;
    if (!s.file.isOpen()) return false;  // memory only: logged when the store was opened
    std::string why;
    if (!s.file.Commit(s.clearAll, s.pending, why)) {
        // Saves come often; one line per run of failures, not one per save.
        if (!s.commitFailing)
            LogError("prefs: cannot write '" + m_path + "' (" + why +
                     "); the changes are kept for the next flush");
        s.commitFailing = true;
        return false;
    }
    if (s.commitFailing) Log("prefs: '" + m_path + "' is written again");
    s.commitFailing = false;
    s.pending.clear();
    s.clearAll = false;
    return true;
}

namespace {

// Never destroyed: the exit hook below closes it, and a static destructor could run after the
// log it reports to is gone.
PrefsStore& GlobalStore() {
    static PrefsStore* s = new PrefsStore();
    return *s;
}

void CommitAtExit() {
    GlobalStore().Close();
}

}  // namespace

bool PlayerPrefs::Open(const std::string& filePath) {
    static bool hooked = false;
    if (!hooked) {
        // Touch the log first: exit hooks run before the destructors of statics made earlier,
        // so the log is still there when the hook reports a failed commit.
        logging::Flush();
        std::atexit(CommitAtExit);
        hooked = true;
    }
    return GlobalStore().Open(filePath);
}

void PlayerPrefs::Close() {
    GlobalStore().Close();
}
PrefsStore& PlayerPrefs::store() {
    return GlobalStore();
}

std::string DefaultProfileDir() {
    // The base directory convention ignores relative paths in XDG_DATA_HOME.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && x[0] == '/') return std::string(x) + "/tallydash";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h) {
        home = h;
    } else {
        struct passwd pw;
        struct passwd* found = nullptr;
        char buf[4096];
        if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir &&
            *found->pw_dir)
            home = found->pw_dir;
    }
    if (home.empty()) return "tallydash-profile";
    return home + "/.local/share/tallydash";
}

std::string PrefsFileIn(const std::string& profileDir) {
    return profileDir + "/prefs.sqlite";
}

}  // namespace td
