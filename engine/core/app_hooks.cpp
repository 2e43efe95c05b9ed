#include "engine/core/app_hooks.h"

#include <memory>
#include <vector>

#include "engine/core/log.h"

namespace td {
namespace {
using List = std::vector<std::pair<std::string, std::function<void()>>>;
// A list is never changed in place: a registration makes a new one, so a run holds on to the list
// it started with (hooks registered or replaced meanwhile count from the next run) without
// copying every hook before every frame.
using Shared = std::shared_ptr<const List>;
Shared& Before() {
    static Shared l = std::make_shared<const List>();
    return l;
}
Shared& Shutdown() {
    static Shared l = std::make_shared<const List>();
    return l;
}
bool Put(Shared& l, const std::string& name, std::function<void()> fn) {
    auto next = std::make_shared<List>(*l);
    bool replaced = false;
    for (auto& e : *next)
        if (e.first == name) {
            e.second = std::move(fn);
            replaced = true;
            break;
        }
    if (!replaced) next->emplace_back(name, std::move(fn));
    l = std::move(next);
    return true;
}
void RunAll(const Shared& l, const char* what) {
    const Shared held = l;
    for (auto& [name, fn] : *held) {
        try {
            fn();
        } catch (const std::exception& e) {
            LogError(std::string(what) + " hook '" + name + "': " + e.what());
        }
    }
}
}  // namespace

bool AppHooks::OnBeforeFrame(const std::string& name, std::function<void()> fn) { return Put(Before(), name, std::move(fn)); }
bool AppHooks::OnShutdown(const std::string& name, std::function<void()> fn) { return Put(Shutdown(), name, std::move(fn)); }
void AppHooks::RunBeforeFrame() { RunAll(Before(), "frame"); }
void AppHooks::RunShutdown() { RunAll(Shutdown(), "shutdown"); }

}  // namespace td
