// RoutePlanner: picks the autopilot's way down the road: for every row of gates ahead the gate
// (or the gap) to run through, and beside every hazard the lane to pass it in, so that the
// number that reaches the finish is as large as the runner can reach. Every operation on the
// number (gates, obstacles, plates) never lowers a larger input below a smaller one's result, so
// keeping the largest number per checkpoint and lane is exact; random gates count with their
// expected value. A lane change is reachable when the runner can make it between leaving one
// checkpoint and arriving at the next at its sideways speed.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/ref.h"
#include "game/gameplay/autopilot/road_map.h"

namespace td {

struct RouteParams {
    float forwardSpeed = 2.4f;  // world units per second
    float sideSpeed = 4.0f;     // the sideways speed the planner counts on
    float radius = 0.3f;        // the runner's half width plus a margin
};

struct Waypoint {
    float x = 0;
    float zArrive = 0;     // be at x from here...
    float zLeave = 0;      // ...until here
    Ref<GameObject> gate;  // the gate to run through (its live x is the target), or none
    int64_t numberAfter = 0;
};

struct Route {
    std::vector<Waypoint> points;
    int64_t predicted = 0;  // the number expected at the finish; 0 or less: no way survives
    bool found = false;
};

class RoutePlanner {
  public:
    static Route Plan(const RoadMap& map, float x, float z, int number, const RouteParams& params);

    // The number after a gate, random gates at their expected value.
    static int64_t GateValue(int64_t number, const MapGate& gate);
    // The number after touching a hazard; 0 or less when the run ends there.
    static int64_t HazardValue(int64_t number, const MapHazard& hazard);
};

}  // namespace td
