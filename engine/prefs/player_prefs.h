// Stored preferences: a key-value store of strings and integers kept in an SQLite file in
// the player's profile folder. Reads come from memory; Save() commits durably. A kill at any
// moment loses at most what was written after the last Save() and never corrupts what was
// saved before. A store that cannot be opened or is corrupt is moved aside with a log line and
// a fresh one is started.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace td {

struct PrefEntry {
    std::string key;
    bool isInt = false;
    std::string text;
    int64_t number = 0;
};

class PrefsStore {
public:
    PrefsStore() = default;
    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    // Opens (or creates) the store file; a corrupt or unreadable file is moved aside as
    // "<file>.corrupt-N" and a fresh store is started. Returns false only if no store at all
    // could be made (then values live in memory only).
    bool Open(const std::string& filePath);
    void Close();  // commits what is pending
    bool isOpen() const;
    const std::string& path() const { return m_path; }

    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();
    void SetString(const std::string& key, const std::string& value);
    void SetInt(const std::string& key, int64_t value);
    // A key of the other kind reads as the default.
    std::string GetString(const std::string& key, const std::string& def = "") const;
    int64_t GetInt(const std::string& key, int64_t def = 0) const;
    std::optional<PrefEntry> Get(const std::string& key) const;
    std::vector<PrefEntry> All() const;  // sorted by key

    // Commits every change since the last flush in one durable transaction.
    bool Flush();
    bool dirty() const;

private:
    struct Impl;
    Impl* m_impl = nullptr;
    std::string m_path;
};

// The game's stored preferences (one store per process, opened by the application).
class PlayerPrefs {
public:
    static void Open(const std::string& filePath);
    static void Close();
    static PrefsStore& store();
    static bool HasKey(const std::string& key) { return store().HasKey(key); }
    static void DeleteKey(const std::string& key) { store().DeleteKey(key); }
    static void DeleteAll() { store().DeleteAll(); }
    static void SetString(const std::string& key, const std::string& v) { store().SetString(key, v); }
    static void SetInt(const std::string& key, int v) { store().SetInt(key, v); }
    static std::string GetString(const std::string& key, const std::string& def = "") {
        return store().GetString(key, def);
    }
    static int GetInt(const std::string& key, int def = 0) { return int(store().GetInt(key, def)); }
    static void Save() { store().Flush(); }
};

// Where the profile lives: --profile DIR, else $XDG_DATA_HOME/tallydash, else
// ~/.local/share/tallydash. The store file is "<profile>/prefs.sqlite".
std::string DefaultProfileDir();
std::string PrefsFileIn(const std::string& profileDir);

}  // namespace td
