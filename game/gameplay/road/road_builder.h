// RoadBuilder: turns a parsed road (RoadDesc) into a road template in the world's template space,
// from the element templates under "Bundles/Prefab/Elements/" (Gate, Obstacle, Plate, Hammers,
// Hammer, Windmill, Star, Character). The road importer (kind "road", ".road") calls it; the
// result is an ordinary template that AllRoad instantiates.
//
// Layout of a built road (local to its root, which stands at the origin of the road):
//   Road_<n>      TheRoad
//     Start       the player's start marker, z = 0
//     End         the end marker, z = length
//     Ground, WallL, WallR, Arena   solid road pieces on layer 13 (ignored by the player);
//                 Stripe, StartLine, KerbL, KerbR   what the road looks like
//     Finish      tag "End", a trigger across the road at z = length; first child "Stop" at
//                 z = length + 2.5 is where the player stops
//     Boss        RoadBoss, length + the boss distance behind the finish
//     Npc         the road's character (its Animator is TheRoad.Npc), beside the finish
//     Markers/M0.. AIPosList
//     Elements/   gates (layer 14), obstacles (layer 15, damage in the tag), plates, hammers,
//                 windmills, stars, characters: TheRoad.NumberList, in the road text's order
#pragma once
#include <memory>
#include <string>

#include "engine/assets/asset_database.h"
#include "game/gameplay/road/road_format.h"

namespace td {

class GameObject;

class RoadBuilder {
  public:
    static constexpr const char* kElementFolder = "Bundles/Prefab/Elements/";
    static constexpr int kGateLayer = 14;
    static constexpr int kObstacleLayer = 15;
    static constexpr int kIgnoredLayer = 13;

    // The road's root in the template space. Throws std::runtime_error naming the road and the line
    // when an element template is missing or does not have what the element needs.
    static GameObject* Build(const RoadDesc& desc);

    // Parses and builds a road text into a template asset (what the importer does).
    static std::shared_ptr<TemplateAsset> Import(const std::string& text, const std::string& name);

    // Forgets the cached element templates (tests that change the asset roots).
    static void ClearElementCache();
};

}  // namespace td
