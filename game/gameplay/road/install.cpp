/*
 * Registers the road component types with the component registry, then adds the asset kind that
 * imports .road files and the road's state dump, so a new component of this module needs its own
 * line here.
 */
#include "game/gameplay/road/install.h"

#include "engine/core/field_codecs.h"
#include "engine/core/reflect.h"
#include "game/gameplay/road/all_road.h"
#include "game/gameplay/road/camera_adjust.h"
#include "game/gameplay/road/dress_move.h"
#include "game/gameplay/road/game_road.h"
#include "game/gameplay/road/road_boss.h"
#include "game/gameplay/road/the_road.h"

namespace td {

void InstallRoadComponents() {
    ComponentRegistry::Add<AllRoad>();
    ComponentRegistry::Add<CameraAdjust>();
    ComponentRegistry::Add<DressMove>();
    ComponentRegistry::Add<GameRoad>();
    ComponentRegistry::Add<RoadBoss>();
    ComponentRegistry::Add<TheRoad>();
    AddRoadAssetKind();
    AddRoadStateDump();
}

}  // namespace td
