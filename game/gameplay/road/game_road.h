// GameRoad: builds the road of a level. GameCenter.CSH calls GameRoad::Instance()->CJGQ(level) with
// the stored road level before it resets the player.
//
// CJGQ(level): clears the road container, builds road n ("Bundles/Prefab/Road_<n>", n = level for
// levels 1-60, road 1 for 61 and above, and for a level below 1) and hands the road's markers to
// the player through the RoadEvents::roadBuilt hook (road_events.h):
//
//     Handover{npc = road.Npc, startPos = road.StartPosObj, endPos = road.EnpPosObj,
//              skyIndex = road._skyIndex, road}
//
// which the player turns into npc_Boy, PlayStartPos, EnpPosObj and a call SZCZ(skyIndex), in that
// order. When the road cannot be built (missing template: logged once; broken road file: logged
// with the road, the line and the problem) the hook gets a Handover with everything null: the old
// road is gone and the player should stay on the home state.
//
// Without an AllRoad in the scene CJGQ makes one ("AllRoad", at world (0, 0, 100)).
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include "engine/core/reflect.h"
#include "game/frame/mono_singleton.h"

namespace td {

class TheRoad;

class GameRoad : public MonoSingleton<GameRoad> {
    TD_COMPONENT(GameRoad, MonoSingleton<GameRoad>)
  public:
    static constexpr int kRoadCount = 60;

    // The road number of a level: 1-60 as is, anything else road 1.
    static int RoadNumber(int level);

    // Builds the road of level _lv and hands its markers to the player; returns the road built or
    // nullptr.
    TheRoad* CJGQ(int _lv);

    // The road built by the last CJGQ, or nullptr.
    TheRoad* currentRoad() const;
};

}  // namespace td
