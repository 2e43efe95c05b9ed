#include "platform/network.h"

#include <nlohmann/json.hpp>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <thread>

#include "engine/core/log.h"
#include "engine/core/platform_info.h"
#include "engine/core/script_commands.h"
#include "engine/core/state_dump.h"
#include "platform/install.h"

extern char** environ;

namespace td {
namespace {

std::vector<std::string>& Opened() {
    static std::vector<std::string> v;
    return v;
}

bool IsWebAddress(const std::string& url) {
    return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
}

#ifdef __EMSCRIPTEN__
// In the browser the address opens in a new tab, cut off from the game's page.
void Launch(const std::string& url) {
    EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener'); }, url.c_str());
}
#else
// Starts the opener with the address as its only argument and reaps it on a detached thread,
// so the frame never waits for the browser.
void Launch(const std::string& url) {
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        LogWarning("OpenURL: no desktop opener (xdg-open) could be started");
        return;
    }
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
}
#endif

}  // namespace

void SetNetworkReachable(bool reachable, bool viaCarrier) {
    Application::SetInternetReachability(!reachable   ? NetworkReachability::NotReachable
                                         : viaCarrier ? NetworkReachability::ReachableViaCarrierDataNetwork
                                                      : NetworkReachability::ReachableViaLocalAreaNetwork);
}

bool NetworkReachable() {
    return Application::internetReachability() != NetworkReachability::NotReachable;
}

void InstallDesktopUrlOpener(bool launchBrowser) {
    Application::SetUrlOpener([launchBrowser](const std::string& url) {
        Log("OpenURL " + url);
        Opened().push_back(url);
        if (launchBrowser && IsWebAddress(url)) Launch(url);
    });
}

const std::vector<std::string>& OpenedUrls() {
    return Opened();
}
void ClearOpenedUrls() {
    Opened().clear();
}

// The script line "network" and the network's part of the state dump.
void AddNetworkCommands() {
    ScriptCommand cmd;
    cmd.name = "network";
    cmd.minArgs = 1;
    cmd.maxArgs = 1;
    cmd.usage = "network online|offline|carrier";
    cmd.validate = [](const std::vector<std::string>& a) -> std::string {
        return a[0] == "online" || a[0] == "offline" || a[0] == "carrier"
                   ? ""
                   : "'network' takes online, offline or carrier";
    };
    cmd.run = [](const std::vector<std::string>& a) {
        SetNetworkReachable(a[0] != "offline", a[0] == "carrier");
    };
    ScriptCommands::Register(std::move(cmd));
    StateDump::AddProvider("network", [] {
        Json j{{"reachable", NetworkReachable()}};
        j["openedUrls"] = Opened();
        return j;
    });
}

}  // namespace td
