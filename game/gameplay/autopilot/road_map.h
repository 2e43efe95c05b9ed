// RoadMap: what the autopilot knows of the live road: the rows of number gates ahead (gates at
// about the same depth) and the hazards (obstacles, hammers, windmills, pushing plates) with the
// ground they may cover. Footprints are boxes on the ground plane in world units. A hazard that
// moves is covered where it can be: the slide range of a sliding element, the circle of a spinning
// or orbiting one, and, for animated parts (swinging hammers), every place it has been seen since
// the road was built (Observe adds the current poses).
#pragma once
#include <string>
#include <vector>

#include "engine/core/gameobject.h"
#include "engine/core/ref.h"

namespace td {

class TheRoad;

struct MapGate {
    Ref<GameObject> obj;
    std::string op;  // "+5", "x2", "+?"
    int randMin = 10;
    int randMax = 50;
    float x = 0, z = 0;  // where it was when the map was read
    float halfWidth = 0.5f;
    bool moving = false;
    // Where the gate is now (its last known place once it is gone).
    float LiveX() const;
};

struct MapRow {
    float z = 0;
    std::vector<MapGate> gates;  // left to right
};

enum class HazardKind { Obstacle, Plate };

struct MapHazard {
    HazardKind kind = HazardKind::Obstacle;
    Ref<GameObject> obj;  // the object whose contact costs (one per obstacle object)
    int damage = 0;       // obstacle: taken off once; plate: its number
    float xMin = 0, xMax = 0, zMin = 0, zMax = 0;
    bool observed = false;  // the footprint grows with what Observe sees
};

class RoadMap {
  public:
    // Reads the road; false when there is none.
    bool Read(const TheRoad* road);
    // Widens the footprints of animated hazards by their current poses.
    void Observe();

    std::vector<MapRow> rows;
    std::vector<MapHazard> hazards;
    float startZ = 0, endZ = 0;

    // The road's inner half width minus the runner's reach: where the runner's centre can go.
    static constexpr float kReach = 1.2f;
    static constexpr float kRowTolerance = 0.6f;  // gates closer than this in depth form one row
};

}  // namespace td
