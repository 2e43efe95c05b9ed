// LevelRunner: plays roads headless with the autopilot, one after another in one game session,
// and reports how each run ended. verify-levels, the benchmarks and the scenario tests use it.
//
// It brings the game up straight into the game scene "Init2" (no start-up screens, no ads, no
// game screen): fixed frame time, a seed, a profile folder of its own, the asset roots. Each
// PlayRoad stores the road level and the starting number, prepares the level as the game screen
// does (GameCenter.CSH), lets the autopilot start and steer, and runs frames until the number
// reaches the boss (StartBossWar), is used up (GameFinish 0), or the time limit passes. Every
// PlayRoad starts the random stream afresh from the seed and the road number.
//
// The game scene names components of every module: the caller installs the game's modules
// (InstallGameModules) before Start.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/world.h"
#include "game/gameplay/autopilot/autopilot.h"

namespace td {

struct RoadRun {
    int road = 0;
    int startNumber = 0;
    float length = 0;       // start marker to finish line
    int rows = 0;           // rows of gates
    bool finished = false;  // the number reached the boss
    bool failed = false;    // the number was used up on the road
    int finishNumber = 0;   // the number announced to the boss
    int bossCount = 0;
    double runSeconds = 0;  // game seconds from the start of the run to the finish line
    int64_t predicted = 0;  // what the autopilot's first plan expected at the finish
    std::string roadError;  // the road could not be built: why (the run is then not played)
    bool stopped = false;   // a stop signal ended the run early
    int margin() const { return finishNumber - bossCount; }
    bool won() const { return finished && finishNumber > bossCount; }
};

// How the boss war after a finished road ended: GameFinish (1, winnings) or (2, 0).
struct WarRun {
    bool played = false;  // GameFinish came within the time allowed
    int code = 0;         // 1 won, 2 lost
    int margin = 0;       // the winnings, or minus the count the boss carries into the next try
    double seconds = 0;   // game seconds from the start of the war to GameFinish
    bool won() const { return played && code == 1; }
};

struct LevelRunnerOptions {
    std::string assetRoot;              // the packaged assets
    std::vector<std::string> overlays;  // searched first
    std::string profileDir;             // where the session's stored preferences live (required)
    uint64_t seed = 1;
    float dt = 1.f / 60.f;
    double maxSeconds = 240;  // per road, from the level preparation
    bool logToConsole = false;
    std::string logFile;       // "" = none
    bool useAutopilot = true;  // false: the caller drives the pointer itself
    AutopilotOptions autopilot;
};

class LevelRunner {
  public:
    LevelRunner();
    ~LevelRunner();
    bool Start(const LevelRunnerOptions& options, std::string& error);
    RoadRun PlayRoad(int road, int startNumber);
    // After a PlayRoad that reached the boss: runs frames until the war's GameFinish.
    WarRun PlayWar(double maxSeconds = 60);
    // Whether the autopilot steers the coming runs (it always starts them): false plays the
    // player who starts the run and never touches the screen again.
    void SetSteering(bool steer);
    // One frame as the host runs it (hooks, then the world's tick).
    void Frame();
    void Stop();
    World& world() { return *m_world; }
    ScriptedPointer& pointer() { return m_pointer; }

  private:
    LevelRunnerOptions m_options;
    std::unique_ptr<World> m_world;
    ScriptedPointer m_pointer;
    bool m_started = false;
};

}  // namespace td
