// The road module's install function: the road components (GameRoad, AllRoad, TheRoad,
// RoadBoss, DressMove, CameraAdjust), the asset kind of authored roads (.road) and the road part
// of the state dump.
#pragma once

namespace td {

void InstallRoadComponents();

// Parts of the install kept next to what they use (road_builder.cpp, game_road.cpp).
void AddRoadAssetKind();
void AddRoadStateDump();

}  // namespace td
