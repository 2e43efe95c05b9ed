// Network reachability and the URL opener off the phone.
//
// Reachability: the platform's answer lives in Application::internetReachability(); the local
// services read it (the local ad network fails its loads with "No network connection" while it
// is NotReachable). SetNetworkReachable switches it, for the window's debug key and the
// headless script command "network online|offline|carrier", which this module registers.
//
// URL opener: InstallDesktopUrlOpener makes Application::OpenURL log "OpenURL <address>" and
// remember the address (tests and the state dump read OpenedUrls()); with launchBrowser it also
// hands http(s) addresses to the desktop's opener program (xdg-open), without a shell and
// without waiting for it.
#pragma once
#include <string>
#include <vector>

namespace td {

void SetNetworkReachable(bool reachable, bool viaCarrier = false);
bool NetworkReachable();

void InstallDesktopUrlOpener(bool launchBrowser);
const std::vector<std::string>& OpenedUrls();
void ClearOpenedUrls();

}  // namespace td
