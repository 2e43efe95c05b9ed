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

// Checks the options a player can get wrong before anything starts: the asset folders exist,
// --ads reads as a policy, --log can be written. False with the problem, naming the option; the
// commands then exit with 2.
bool CheckHostOptions(const HostOptions& options, std::string& error);

class GameHost {
public:
    GameHost();
    ~GameHost();
    // Sets everything up and builds the start-up scene; false (with the reason) if it cannot.
    bool Start(const HostOptions& options, std::string& error);
    // One frame: the frame hooks, then the world's tick on dt and the pointer sampled now.
    void Frame(float dt, float realDt = -1);
    // Clean exit: stored preferences and other stores are committed.
    void Shutdown();
    World& world() { return *m_world; }
    // The scripted pointer of headless runs (scripts, the autopilot).
    ScriptedPointer& pointer() { return m_pointer; }
    // Where each frame's pointer comes from: the scripted pointer unless a window gives its own.
    void SetPointerSource(PointerSource* source) { m_source = source ? source : &m_pointer; }
    // Puts the scripted pointer down at the centre of the UI control named NAME, through the same
    // hit testing as a finger; a covered or inactive control is not pressed and the log says
    // why. True when pressed (lift it with pointer().Up()).
    bool Press(const std::string& name);
    // Where a press of the UI control named NAME would land (its centre, in screen pixels), as
    // Press finds it: the control, or nullptr with the reason when it cannot be pressed.
    GameObject* FindPress(const std::string& name, glm::vec2& at, std::string& why);
    const std::string& profileDir() const { return m_profileDir; }

    static std::string ExecutableDir();

private:
    std::unique_ptr<World> m_world;
    ScriptedPointer m_pointer;
    PointerSource* m_source = &m_pointer;
    std::string m_profileDir;
    bool m_started = false;
};

}  // namespace td
