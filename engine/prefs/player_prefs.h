// Stored preferences: a key-value store of strings and integers kept in an SQLite file in
// the player's profile folder. Reads come from memory; Flush() (PlayerPrefs::Save()) commits
// every change since the last one in one durable transaction. A kill at any moment loses at
// most what was written after the last flush and never corrupts what was flushed before. A
// store that is not a database, is damaged or is laid out differently is moved aside as
// "<file>.corrupt-N" with an error line and a fresh one is started; a store that is only out of
// reach (locked, read-only, I/O error) is left untouched and the game runs on values in memory.
// Main thread only.
#pragma once
#include <cstdint>
#include <memory>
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
    PrefsStore();
    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    // Opens (or creates) the store file, creating its folder when missing; a corrupt file is
    // moved aside as "<file>.corrupt-N" (never replacing an earlier one) and a fresh store is
    // started. Returns false when flushes cannot reach any file: then values live in memory
    // (read from the old file when it could still be read), and that is logged once.
    bool Open(const std::string& filePath);
    // Commits what is pending and closes the file; the store is empty afterwards.
    void Close();
    bool isOpen() const;          // flushes write the file
    bool loadedFromFile() const;  // the values were read from the file (also when read-only)
    const std::string& path() const { return m_path; }
    // How long a flush waits for another process (the prefs command) holding the file.
    void SetBusyTimeout(int milliseconds) { m_busyTimeoutMs = milliseconds; }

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

    // Commits every change since the last flush in one durable transaction. On failure
    // nothing is written, the changes stay pending for the next flush and false is returned.
    bool Flush();
    bool dirty() const;

  private:
    struct Impl;
    Impl& impl();
    std::unique_ptr<Impl> m_impl;
    std::string m_path;
    int m_busyTimeoutMs = 1000;
};

// The game's stored preferences: one store per process, opened by the application. What is
// pending is also committed when the process exits normally (return from main, exit()).
class PlayerPrefs {
  public:
    static bool Open(const std::string& filePath);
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

// Where the profile lives: --profile DIR, else $XDG_DATA_HOME/tallydash (when it is an absolute
// path), else ~/.local/share/tallydash. The store file is "<profile>/prefs.sqlite".
std::string DefaultProfileDir();
std::string PrefsFileIn(const std::string& profileDir);

}  // namespace td
