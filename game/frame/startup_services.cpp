/*
 * Keeps one process-wide list of start-up hooks tagged by step and runs those of one step on
 * request. A hook that throws is logged and the next one still runs. Register and Set feed the
 * same list, and the isolation scope swaps that whole list out and back.
 */
#include "game/frame/startup_services.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"

namespace td {

namespace {
struct Entry {
    int token;
    StartupService step;
    StartupServices::Hook hook;
    std::string key;  // empty for hooks added by Register
};
std::vector<Entry>& Entries() {
    static std::vector<Entry> entries;
    return entries;
}
// Only counts up, and the isolation scope does not reset it, so a token is not handed out again
// after Unregister.
int& NextToken() {
    static int next = 1;
    return next;
}
}  // namespace

int StartupServices::Register(StartupService step, Hook hook) {
    const int token = NextToken()++;
    Entries().push_back({token, step, std::move(hook), {}});
    return token;
}

// A replacement keeps the entry's token and its place in the order. The key must not be empty,
// since an empty one would match a hook added by Register.
void StartupServices::Set(StartupService step, const std::string& key, Hook hook) {
    for (auto& e : Entries())
        if (e.step == step && e.key == key) {
            e.hook = std::move(hook);
            return;
        }
    Entries().push_back({NextToken()++, step, std::move(hook), key});
}

void StartupServices::Unregister(int token) {
    std::erase_if(Entries(), [&](const Entry& e) { return e.token == token; });
}

void StartupServices::Run(StartupService step) {
    // A copy: a hook may register or unregister others.
    const std::vector<Entry> entries = Entries();
    for (const auto& e : entries) {
        if (e.step != step || !e.hook) continue;
        try {
            e.hook();
        } catch (const std::exception& ex) {
            LogError(std::string("start-up service failed: ") + ex.what());
        } catch (...) {
            LogError("start-up service failed");
        }
    }
}

struct ScopedStartupIsolation::Saved {
    std::vector<Entry> entries;
};

ScopedStartupIsolation::ScopedStartupIsolation()
    : m_saved(std::make_unique<Saved>(Saved{std::exchange(Entries(), {})})) {}

// Hooks registered inside the scope are dropped with it.
ScopedStartupIsolation::~ScopedStartupIsolation() {
    Entries() = std::move(m_saved->entries);
}

}  // namespace td
