#include "engine/core/app_hooks.h"

#include <vector>

#include "engine/core/log.h"

namespace td {
namespace {
using List = std::vector<std::pair<std::string, std::function<void()>>>;
List& Before() {
    static List l;
    return l;
}
List& Shutdown() {
    static List l;
    return l;
}
bool Put(List& l, const std::string& name, std::function<void()> fn) {
    for (auto& e : l)
        if (e.first == name) {
            e.second = std::move(fn);
            return true;
        }
    l.emplace_back(name, std::move(fn));
    return true;
}
void RunAll(List& l, const char* what) {
    auto copy = l;
    for (auto& [name, fn] : copy) {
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
