// `tallydash sim`: the game run headless with a fixed frame time, a seed, a profile folder,
// asset overlays, a script of timed inputs and a JSON dump of the game's state.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/game_host.h"

namespace td {

// Limits of the options and the script (docs/cli.md).
constexpr double kMaxFrameTime = 1.0;
constexpr double kMaxSimSeconds = 1e6;
constexpr size_t kMaxScriptBytes = 1 << 20;

struct SimOptions {
    HostOptions host;
    double seconds = 10;
    double dt = 1.0 / 60.0;
    std::string stateFile;  // "" none, "-" stdout
    std::string scriptFile;
    bool autoplay = false;  // the autopilot starts the run and steers through the pointer
    // Frames to render offscreen and write as PNG: (game time, file).
    std::vector<std::pair<double, std::string>> screenshots;
};

// Parses "T:FILE" of --screenshot; false when T is not a time.
bool ParseScreenshotArg(const std::string& arg, std::pair<double, std::string>& out);

int RunSim(const SimOptions& options);
// Writes the state dump to a file or "-" (stdout); false when the file cannot be written.
bool WriteState(const std::string& target);
// The state dump with the game clock ("time", "frame") first; indent -1 gives one line.
std::string StateDumpText(int indent);

}  // namespace td
