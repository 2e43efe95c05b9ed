// GameHost: brings the engine and the game up for play and sim -- logging, asset roots,
// the player's profile and stored preferences, the world with its scene loader -- loads the
// start-up scene and runs frames. The same host serves the window and the headless runs.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/world.h"

namespace td {

struct HostOptions {
    std::string profileDir;             // empty: the default profile folder
    std::vector<std::string> overlays;  // extra asset folders, searched first
    uint64_t seed = 1;
    bool headless = true;
    std::string logFile;  // "" console, "-" console, else a file
    std::string startScene = "Start";
    std::string adsPolicy;  // --ads: the local ad network's behaviour (docs/cli.md)
    int screenWidth = 750;
    int screenHeight = 1334;
    // A column of the Language table; "" picks the system locale's language.
    std::string language;
    // --safe-area: insets of the screen's safe area in pixels (top, bottom, left, right).
    float safeTop = 0, safeBottom = 0, safeLeft = 0, safeRight = 0;
};

class GameHost {
public:
    GameHost();
    ~GameHost();
    // Sets everything up and builds the start-up scene; false (with the reason) if it cannot.
    bool Start(const HostOptions& options, std::string& error);
    void Frame(float dt, float realDt = -1);
    // Clean exit: stored preferences and other stores are committed.
    void Shutdown();
    World& world() { return *m_world; }
    ScriptedPointer& pointer() { return m_pointer; }
    const std::string& profileDir() const { return m_profileDir; }

    static std::string ExecutableDir();

private:
    std::unique_ptr<World> m_world;
    ScriptedPointer m_pointer;
    std::string m_profileDir;
    bool m_started = false;
};

}  // namespace td
