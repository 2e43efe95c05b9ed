// TheRoad: the component on the root of every road template. It holds the road's markers (start,
// end), the character animator handed to the player, marker points, the sky index and the list of
// the road's elements (gates, obstacles, plates, hammers, props), each of which carries a DressMove
// and usually a box volume.
//
// First init phase (at creation, inside Instantiate): copies the local positions of AIPosList into
// posList and makes every element live (active, box volume enabled). Info() puts every element back
// into the pose its DressMove recorded at creation and makes it live again. An element destroyed
// by play (an applied gate, a spent plate) is skipped.
//
// Fields added for the road's own pieces (not read by the player): Finish (the object tagged
// "End"; its first child is where the player stops), Boss (the RoadBoss behind the finish) and
// roadLength (start marker to finish line).
#pragma once
#include <glm/vec3.hpp>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "game/frame/pooled_behavior_unit.h"
#include "game/gameplay/road/road_boss.h"

namespace td {

class TheRoad : public Pooled_BehaviorUnit {
    TD_COMPONENT(TheRoad, Pooled_BehaviorUnit)
  public:
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("_skyIndex", &TheRoad::_skyIndex)("StartPosObj", &TheRoad::StartPosObj)(
            "EnpPosObj", &TheRoad::EnpPosObj)("Npc", &TheRoad::Npc)("AIPosList", &TheRoad::AIPosList)(
            "posList", &TheRoad::posList)("NumberList", &TheRoad::NumberList)("Finish", &TheRoad::Finish)(
            "Boss", &TheRoad::Boss)("roadLength", &TheRoad::roadLength);
    }

    int _skyIndex = 0;
    Ref<GameObject> StartPosObj;
    Ref<GameObject> EnpPosObj;
    Ref<Animator> Npc;
    std::vector<Ref<Transform>> AIPosList;
    std::vector<glm::vec3> posList;
    std::vector<Ref<GameObject>> NumberList;
    Ref<GameObject> Finish;
    Ref<RoadBoss> Boss;
    float roadLength = 0;

    // Every element back to its created pose, active and with its box volume on.
    void Info();

  protected:
    void OnInitFirst() override;
};

}  // namespace td
