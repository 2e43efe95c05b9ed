// Autopilot: plays the run headless the way a finger would. Before every frame it reads the live
// road, plans the way to the finish (RoutePlanner) and steers by dragging the scripted pointer,
// the same input path a finger takes; it also starts the run once the level is prepared (after a
// short look at the road, so that the swing of animated hazards has been seen).
//
//     Autopilot::Enable(host.pointer());   // hooks itself before every frame
//     ... frames ...
//     Autopilot::Disable();
//
// Main thread only; one autopilot per process.
#pragma once
#include <cstdint>

#include "game/gameplay/autopilot/road_map.h"
#include "game/gameplay/autopilot/route_planner.h"

namespace td {

class ScriptedPointer;

struct AutopilotOptions {
    bool startRuns = true;     // start the run when a level waits for it
    float lookSeconds = 1.5f;  // time spent looking at a new road before starting
    float sideSpeed = 4.0f;    // sideways speed it steers with, world units per second
    bool steer = true;         // false: it starts the run and never touches the screen again
};

class Autopilot {
  public:
    static void Enable(ScriptedPointer& pointer, const AutopilotOptions& options = {});
    static void Disable();
    static bool Enabled();
    // One step; Enable hooks it before every frame (AppHooks::OnBeforeFrame "autopilot").
    static void OnBeforeFrame();

    // What it is doing (tests, the state dump, verify-levels).
    static const Route& route();
    static const RoadMap& map();
    static int plans();
    static float targetX();

  private:
    Autopilot() = delete;
};

}  // namespace td
