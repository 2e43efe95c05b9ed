/*
 * Replaces the standing road with the one for a level and announces the result. CJGQ finds or
 * makes the container, clears it, builds the road and passes its markers to the roadBuilt hook.
 * The container's list is the only record of the road, and currentRoad and the state dump both
 * read it from there.
 */
#include "game/gameplay/road/game_road.h"

#include <nlohmann/json.hpp>

#include "engine/core/field_codecs.h"
#include "engine/core/log.h"
#include "engine/core/state_dump.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "game/gameplay/hazards/road_events.h"
#include "game/gameplay/road/all_road.h"
#include "game/gameplay/road/install.h"
#include "game/gameplay/road/the_road.h"

namespace td {

int GameRoad::RoadNumber(int level) {
    // Levels below 1 only come from a damaged save; they get the first road rather than none.
    return level >= 1 && level <= kRoadCount ? level : 1;
}

TheRoad* GameRoad::CJGQ(int _lv) {
    AllRoad* container = AllRoad::Instance();
    if (!container) {
        GameObject* go = World::Current().CreateObject("AllRoad");
        go->transform()->SetPosition(AllRoad::kContainerPosition);
        container = go->AddComponent<AllRoad>();
        Log("GameRoad: the scene has no road container; made 'AllRoad' at (0, 0, 100)");
    }
    container->DesObjAll();
    // Only levels below 1 are warned about; level 61 also gets road 1, but silently.
    if (_lv < 1) LogWarning("GameRoad: level " + std::to_string(_lv) + " is not a level; building road 1");
    TheRoad* road = container->CreateOne(glm::vec3(0), RoadNumber(_lv));

    // Stays at its defaults when no road was built, and the hook is still called so that its
    // receiver learns of the failure.
    RoadEvents::Handover handover;
    if (road) {
        handover.npc = road->Npc.Get();
        handover.startPos = road->StartPosObj.Get();
        handover.endPos = road->EnpPosObj.Get();
        handover.skyIndex = road->_skyIndex;
        handover.road = road;
    }
    if (RoadEvents::roadBuilt) RoadEvents::roadBuilt(handover);
    return road;
}

TheRoad* GameRoad::currentRoad() const {
    AllRoad* container = AllRoad::Instance();
    if (!container || container->createRoadList.empty()) return nullptr;
    GameObject* go = container->createRoadList.front().Get();
    // A cleared road lives until the end of the frame, so one already being destroyed is not
    // reported as current.
    return go && !go->IsDestroying() ? go->GetComponent<TheRoad>() : nullptr;
}

namespace {

// "road" in the headless state dump: the road standing now.
Json RoadState() {
    GameRoad* builder = GameRoad::Existing();
    TheRoad* road = builder ? builder->currentRoad() : nullptr;
    if (!road) return nullptr;
    int live = 0;
    // NumberList keeps entries whose objects are gone: 12 entries with 3 destroyed give elements
    // 12 and elementsLeft 9.
    for (auto& e : road->NumberList)
        if (e.Alive()) ++live;
    Json j = Json::object();
    j["name"] = road->gameObject()->name();
    j["length"] = road->roadLength;
    j["sky"] = road->_skyIndex;
    j["boss"] = road->Boss ? road->Boss->count : 0;
    j["elements"] = road->NumberList.size();
    j["elementsLeft"] = live;
    return j;
}

}  // namespace

void AddRoadStateDump() {
    StateDump::AddProvider("road", RoadState);
}

}  // namespace td
