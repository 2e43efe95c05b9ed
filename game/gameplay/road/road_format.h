// The road format: a compact, line-based text from which the road importer builds the road
// templates ("Bundles/Prefab/Road_<n>.road"). docs/roads.md is the reference for authors.
//
//     # Road 7: the first pushing plate
//     length 75
//     sky 1
//     boss 18
//     start right
//     gates     10  +4  x2
//     obstacle  22  3   x=right
//     plate     34  6
//     gate      48  +?  min=10 max=20  move=0.01
//
// A road is parsed into RoadDesc (plain data: positions in road units, z measured from the start
// marker) and checked as a whole: ParseRoad lists every problem it finds, each naming the road and
// the line, before anything is built.
#pragma once
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace td {

// A road text that cannot be built; what() names the road, the line and the problem (all of them).
class RoadFormatError : public std::runtime_error {
  public:
    RoadFormatError(const std::string& message, std::vector<std::string> problems)
        : std::runtime_error(message), m_problems(std::move(problems)) {}
    const std::vector<std::string>& problems() const { return m_problems; }

  private:
    std::vector<std::string> m_problems;
};

enum class RoadElementKind { Gate, Obstacle, Plate, Hammers, Windmill, Star, Character, Marker };

const char* RoadElementKindName(RoadElementKind kind);

// Slide, spin and orbit of an element (DressMove), steps per frame.
struct RoadMotion {
    bool move = false;
    float moveSpeed = 0.002f;
    bool spin = false;
    float spinSpeed = 0.5f;
    bool orbit = false;
    float orbitSpeed = 0.5f;
    bool any() const { return move || spin || orbit; }
};

struct RoadElement {
    RoadElementKind kind = RoadElementKind::Gate;
    int line = 0;  // line of the road text it came from
    float z = 0;   // distance from the start marker
    float x = 0;   // sideways position, 0 = the road's centre line
    float y = 0;   // height (stars)
    // Gate: operation text ("+5", "x2", "+?") and the bounds of "+?"; width of the gate.
    std::string op;
    int randMin = 10;
    int randMax = 50;
    float width = 0;
    // Obstacle, hammers, windmill: damage taken off the number.
    int damage = 0;
    // Pushing plate: its number, the distance it is pushed and the time it takes.
    int number = 0;
    float travel = 3.0f;
    float time = 1.2f;
    // Hammers: how many, and the distance between two.
    int count = 0;
    float gap = 1.5f;
    RoadMotion motion;
};

struct RoadDesc {
    std::string name;  // "Road_7", used in messages and as the template's name
    float length = 0;  // start marker to finish line
    int sky = 0;
    int bossCount = 0;
    float bossDistance = 9.0f;          // from the finish line to the boss
    float startX = 0;                   // where the number waits for the run, sideways
    std::vector<RoadElement> elements;  // in text order

    // Layout constants shared by the builder, the planner and the docs.
    static constexpr float kHalfWidth = 1.5f;     // the road is 3 units wide
    static constexpr float kLane = 0.8f;          // "left" and "right"
    static constexpr float kLane3 = 1.0f;         // outer lanes of a row of three gates
    static constexpr float kStopDistance = 2.5f;  // finish line to the player's stop point
    static constexpr float kMinStart = 4.0f;      // nothing closer to the start marker

    // Limits of a road file (docs/roads.md): the packaged roads are about 1 KB with 20 elements.
    static constexpr size_t kMaxFileBytes = 256 * 1024;
    static constexpr size_t kMaxElements = 1000;  // a row of gates counts each gate
    static constexpr size_t kMaxListedProblems = 20;
    static constexpr float kMaxStartX = 1.2f;     // the waiting number stays clear of the walls
};

// Parses and checks a road text. name is the road's name ("Road_7") for messages and the result.
// Throws RoadFormatError listing the problems ("Road_7.road line 12: ..."): the first
// kMaxListedProblems and how many more there are. A leading byte-order mark is skipped, and lines
// may end in LF, CRLF or CR.
RoadDesc ParseRoad(const std::string& text, const std::string& name);

}  // namespace td
