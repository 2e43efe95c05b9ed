// RoadPlanner: what a road allows, worked out from its description without playing it. It walks
// the road from the start marker to the finish with the best choice at every gate under cautious
// assumptions, and gives the number the runner can be sure to reach the finish with. Authors use
// it through the road tests, which hold every packaged road to the boss rule of docs/roads.md.
//
// Cautious assumptions:
// - a "+?" gate adds only its lower bound, an "x?" gate multiplies by 1.2; and a random gate that
//   pays more on average (its middle, or x2.1) than the row's best known gate is taken, at that
//   least, as a runner who plays the odds would;
// - a row of two or three gates must be taken (one of them); a single still gate may be skipped;
// - a moving, spinning or orbiting gate does whatever is worse: taken when it costs, missed when it
//   would pay;
// - still obstacles up to 2 units wide are avoided; wider or moving ones hit;
// - a group of hammers hits with every hammer; a windmill near the centre hits with both arms, one
//   at the side of the road (|x| >= 1.2) is avoided;
// - a pushing plate always takes its whole number.
// Every gain and loss follows the player's rules (32-bit arithmetic, "/" truncates, a number that
// drops to 0 or below ends the run, a plate bigger than the number ends it).
#pragma once
#include <cstdint>
#include <string>

#include "game/gameplay/road/road_format.h"

namespace td {

struct RoadPlan {
    bool finishes = false;  // the cautious run reaches the finish line
    int best = 0;           // its number at the finish
    std::string problem;    // why it does not finish ("line 12: plate 30 against 18")
    double seconds = 0;     // estimated time from start to finish
};

class RoadPlanner {
  public:
    // Forward speed of the runner: 3 units per second times the player's speed factor; while it
    // pushes a plate the 3 becomes 0.8.
    static constexpr float kForward = 3.0f;
    static constexpr float kPushing = 0.8f;

    static RoadPlan Plan(const RoadDesc& road, int startNumber = 1, float speedFactor = 1.0f);
    // The most a run can reach the finish with: random gates at their most, moving gates taken
    // when they pay, every avoidable hazard avoided (plates still take their number). It keeps
    // roads within the three-digit display.
    static int64_t Highest(const RoadDesc& road, int startNumber = 1);
    // The gate arithmetic of the player (cautious value for "?").
    static bool ApplyGate(const RoadElement& gate, int number, int& out);
};

}  // namespace td
