// Told when a store has committed to its file. On the desktop the file is already on disk and
// nobody listens; the browser build copies the profile folder to the page's lasting storage
// (IndexedDB) after every commit, so a tab closed or killed after a commit keeps it.
#pragma once

namespace td::storage {

using CommitListener = void (*)();

// One listener (the host's); nullptr removes it.
void SetCommitListener(CommitListener listener);
// A store calls this after each successful commit.
void Committed();

}  // namespace td::storage
