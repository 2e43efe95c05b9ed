// The SQLite file under the stored preferences: opening and checking a store file, loading its
// values, committing a batch of changes in one durable transaction, and moving an unreadable
// file aside without ever replacing another file. PrefsStore (player_prefs.h) is the only user;
// game code never sees this layer.
#pragma once
#include <map>
#include <optional>
#include <string>

#include "engine/prefs/player_prefs.h"

struct sqlite3;
struct sqlite3_stmt;

namespace td::prefs {

enum class OpenOutcome {
    Opened,       // the file is a sound store (or was created empty) and is open for writing
    Unreadable,   // not a database, corrupt, or not laid out as a store: move it aside
    Unavailable,  // locked, I/O error, no permission, cannot be created: leave the file alone
};

// Key -> the value to write, or nullopt to delete the key.
using PrefChanges = std::map<std::string, std::optional<PrefEntry>>;

class PrefsFile {
  public:
    PrefsFile() = default;
    ~PrefsFile();
    PrefsFile(const PrefsFile&) = delete;
    PrefsFile& operator=(const PrefsFile&) = delete;

    // Opens (creating when missing), verifies and loads the store. On failure the file is closed
    // again and `why` says what is wrong with it.
    OpenOutcome Open(const std::string& path, int busyTimeoutMs, std::map<std::string, PrefEntry>& values,
                     std::string& why);
    void Close();
    bool isOpen() const { return m_db != nullptr; }

    // One transaction: every key first when `clearFirst`, then the changes. All or nothing; on
    // failure nothing is written and `why` names the cause.
    bool Commit(bool clearFirst, const PrefChanges& changes, std::string& why);

  private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_put = nullptr;
    sqlite3_stmt* m_del = nullptr;
};

// "" when the store's file and its journal files are regular files or absent; else which one is
// not ("'.../prefs.sqlite' is a named pipe").
std::string NotARegularFile(const std::string& path);

// Reads the values of a store that cannot be opened for writing (a read-only profile).
bool LoadReadOnly(const std::string& path, int busyTimeoutMs, std::map<std::string, PrefEntry>& values,
                  std::string& why);

// Renames `path` (and its journal files) to the first free "<path>.corrupt-N". Never replaces an
// existing file. Returns the new name, or "" with `why` set when the file could not be moved.
std::string MoveAside(const std::string& path, std::string& why);

}  // namespace td::prefs
