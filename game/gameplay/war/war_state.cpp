// The boss war's part of the headless state dump ("war"): the live figures of each side, the
// boss's count, the carried count and the last GameFinish.
#include "engine/core/state_dump.h"

#include <nlohmann/json.hpp>
#include "engine/core/world.h"
#include "game/frame/globals.h"
#include "game/gameplay/balls/child_monster_pools.h"
#include "game/gameplay/war/boss_role.h"
#include "game/gameplay/war/boss_war.h"
#include "game/gameplay/war/install.h"

namespace td {
namespace {

int LiveChildren(const Ref<GameObject>& father) {
    int n = 0;
    if (GameObject* f = father.Get())
        for (auto& c : f->children())
            if (c->activeSelf()) ++n;
    return n;
}

Json WarState() {
    Json out = Json::object();
    ChildMonsterPools& pools = ChildMonsterPools::Instance();
    out["blue"] = LiveChildren(pools.BlueObj);
    out["red"] = LiveChildren(pools.RedObj);
    BossRole* boss = nullptr;
    if (World* w = World::CurrentOrNull()) boss = w->FindObjectOfType<BossRole>();
    out["boss"] = boss ? Json(boss->MyNumber) : Json(nullptr);
    out["BossHaveHp"] = Globals::Instance().BossHaveHp;
    const BossWar& war = BossWar::Instance();
    out["lastGameFinish"] = war.finishSeen ? Json::array({war.finishCode, war.finishReward}) : Json(nullptr);
    return out;
}

}  // namespace

void AddWarStateDump() {
    StateDump::AddProvider("war", WarState);
}

}  // namespace td
