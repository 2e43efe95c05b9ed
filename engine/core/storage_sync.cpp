#include "engine/core/storage_sync.h"

#include <atomic>

namespace td::storage {
namespace {
// The event store's writer thread commits too (on the desktop).
std::atomic<CommitListener> g_listener{nullptr};
}  // namespace

void SetCommitListener(CommitListener listener) {
    g_listener.store(listener);
}

void Committed() {
    if (CommitListener listener = g_listener.load()) listener();
}

}  // namespace td::storage
