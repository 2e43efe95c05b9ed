// Screen size, platform identification, reachability and other facts about where the game
// runs. The backends (window or headless) set them; the game only reads them.
#pragma once
#include <functional>
#include <string>

namespace td {

enum class RuntimePlatform { LinuxPlayer, WindowsPlayer, OSXPlayer, Android, IPhonePlayer };
enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

class Screen {
public:
    static int width() { return s_width; }
    static int height() { return s_height; }
    static void SetSize(int w, int h) {
        s_width = w;
        s_height = h;
    }

private:
    static inline int s_width = 750;
    static inline int s_height = 1334;
};

class Application {
public:
    static RuntimePlatform platform() { return s_platform; }
    static void SetPlatform(RuntimePlatform p) { s_platform = p; }
    static NetworkReachability internetReachability() { return s_reach; }
    static void SetInternetReachability(NetworkReachability r) { s_reach = r; }
    static bool isHeadless() { return s_headless; }
    static void SetHeadless(bool h) { s_headless = h; }
    // Opening a web address goes through the platform's URL opener when one is set.
    static void OpenURL(const std::string& url);
    static void SetUrlOpener(std::function<void(const std::string&)> fn) { s_urlOpener = std::move(fn); }
    static void Quit() { s_quitRequested = true; }
    static bool quitRequested() { return s_quitRequested; }
    static void ResetQuit() { s_quitRequested = false; }

private:
    static inline RuntimePlatform s_platform = RuntimePlatform::LinuxPlayer;
    static inline NetworkReachability s_reach = NetworkReachability::ReachableViaLocalAreaNetwork;
    static inline bool s_headless = true;
    static inline bool s_quitRequested = false;
    static inline std::function<void(const std::string&)> s_urlOpener;
};

}  // namespace td
