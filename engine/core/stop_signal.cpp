#include "engine/core/stop_signal.h"

#include <csignal>

namespace td {
namespace {
volatile std::sig_atomic_t g_received = 0;
struct sigaction g_oldTerm, g_oldInt;
bool g_installed = false;

void OnSignal(int signal) { g_received = signal; }
}  // namespace

void StopSignal::Install() {
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a blocking call returns early, so the loop sees the request soon.
    sa.sa_flags = SA_RESETHAND;
    sigaction(SIGTERM, &sa, g_installed ? nullptr : &g_oldTerm);
    sigaction(SIGINT, &sa, g_installed ? nullptr : &g_oldInt);
    g_installed = true;
}

void StopSignal::Uninstall() {
    if (!g_installed) return;
    sigaction(SIGTERM, &g_oldTerm, nullptr);
    sigaction(SIGINT, &g_oldInt, nullptr);
    g_installed = false;
}

int StopSignal::Received() { return g_received; }
void StopSignal::Reset() { g_received = 0; }

}  // namespace td
