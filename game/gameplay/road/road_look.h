// The look of a road: its sky index (0 to 3, chosen by the level designer) picks one of the game's
// palettes -- the sky's colour and the haze at the horizon, the land around the road, the road's
// own tint and the sunlight -- and the road gets some scenery along its sides in the same mood
// (trees, rocks, snowy firs, cacti), so the sixty roads do not all look alike.
//
// Presentation only: colours, the camera's distance fog, and props without colliders, made with
// the road's own random numbers (the game's random sequence is left alone).
#pragma once
#include <glm/vec4.hpp>

namespace td {

class Camera;
class GameObject;
class TheRoad;

struct RoadPalette {
    const char* name;
    glm::vec4 sky;      // the sky high above (its picture Bundles/Look/Sky<n> runs from the haze up to it)
    glm::vec4 haze;     // the distance fog and the horizon
    glm::vec4 land;     // the ground around the road
    glm::vec4 road;     // the road's surface
    glm::vec4 arena;    // the war's arena beyond the finish
    glm::vec4 sun;      // sunlight
    glm::vec4 ambient;  // light from all sides
    int props;          // which scenery: 0 trees, 1 autumn trees, 2 snowy firs, 3 desert rocks
};

inline constexpr int kRoadPaletteCount = 4;
const RoadPalette& RoadPaletteFor(int skyIndex);

// Puts the palette on the scene's sky, land, camera fog and sun (found by their names "Sky",
// "Grass", the main camera and the first light), and on the road's surface and arena.
void ApplyRoadPalette(const RoadPalette& palette, TheRoad* road);
// The haze starts beyond what the camera looks at: a camera backed away from a big number or a
// big war sees its subject as clearly as a near one (subjectDistance: eye to subject).
void FitFogTo(Camera* camera, float subjectDistance);
// Scenery along both sides of the road, children of the road (they go with it).
void DressRoadSides(TheRoad* road, const RoadPalette& palette, int seed);

}  // namespace td
