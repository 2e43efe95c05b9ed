// Hooks that modules hang on the application: run before every frame (between frames, e.g. to
// deliver events of outside services) and at a clean shutdown (e.g. to commit stores). The host
// (window or headless) calls them; an abrupt exit (kill) calls none.
#pragma once
#include <functional>
#include <string>

namespace td {

class AppHooks {
public:
    static bool OnBeforeFrame(const std::string& name, std::function<void()> fn);
    static bool OnShutdown(const std::string& name, std::function<void()> fn);
    static void RunBeforeFrame();
    static void RunShutdown();
};

}  // namespace td
