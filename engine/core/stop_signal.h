// SIGTERM and SIGINT as a request to stop: the long-running commands (play, sim, verify-levels)
// check it once a frame, end the run, commit their stores and exit with 128 + the signal. A
// second signal while stopping ends the process at once (the handler is reset after the first).
#pragma once

namespace td {

class StopSignal {
public:
    // Installs the handlers (replacing any earlier ones, SDL's included); Uninstall restores them.
    static void Install();
    static void Uninstall();
    // 0, or the signal that asked to stop.
    static int Received();
    static void Reset();
};

}  // namespace td
