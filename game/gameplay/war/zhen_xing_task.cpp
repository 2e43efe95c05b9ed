#include "game/gameplay/war/zhen_xing_task.h"

#include <cstring>
#include <string>

#include "engine/anim/tween.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/physics/rigidbody.h"
#include "game/gameplay/balls/ball.h"
#include "game/gameplay/balls/child_monster_pools.h"
#include "game/gameplay/war/boss_war.h"

namespace td {

Task RunZhenXing(const ZhenXingSide& side, int n, std::vector<Ref<Ball>>& list,
                 std::function<bool()> current) {
    const bool blue = std::strcmp(side.key, ChildMonsterPools::BlueKey) == 0;
    BossWar::Instance().SideOf(blue) = {true, false, 0};
    // The list holds this war's figures only: figures of earlier wars are idle in the pools.
    list.clear();
    const float k = side.divisor(n);
    ChildMonsterPools& pools = ChildMonsterPools::Instance();
    // Every figure of the side takes the same key and faces the same way: both are worked out
    // once, not once a figure.
    const std::string key = side.key;
    const glm::quat facing = EulerToQuat({0, 90, 0});
    int formed = 0;
    for (ZhenXingPasses passes(n, side.ringStep); passes.Next();) {
        for (int s = 0; s < passes.size(); ++s) {
            const ZhenXingSlot slot = passes.Slot(s);
            GameObject* go = pools.GetPools(key);
            if (!go) break;  // no figure can be made (the pools logged why)
            glm::vec2 jitter{0};
            if (slot.ring == 0) {
                jitter.x = Random::Range(-ZhenXingJitter, ZhenXingJitter);
                jitter.y = Random::Range(-ZhenXingJitter, ZhenXingJitter);
            }
            Transform* t = go->transform();
            t->SetLocalPosition(ZhenXingLocalPosition(slot, jitter, k, side.zOffset));
            t->SetLocalRotation(facing);
            Ball* ball = go->GetComponent<Ball>();
            if (ball) ball->RevoidType();
            t->SetLocalScale(glm::vec3(ZhenXingFormedScale));
            list.push_back(Ref<Ball>(ball));
            ++formed;
        }
        BossWar::Instance().SideOf(blue).formed = formed;
        co_await Wait(ZhenXingPassPause);
        if (!current()) co_return;
    }
    co_await Wait(ZhenXingSettlePause);
    if (!current()) co_return;
    for (auto& ref : list) {
        Ball* ball = ref.Get();
        if (!ball) continue;
        ball->transform()->SetLocalRotation(facing);
        ball->KouZhang();
        if (side.zeroVelocity)
            if (Rigidbody* body = ball->m_rigidbody.Get()) body->SetVelocity(glm::vec3(0));
        Tween::Scale(ball->transform(), 1.f, ZhenXingGrowTime);
    }
    co_await Wait(ZhenXingFightDelay);
    if (!current()) co_return;
    for (auto& ref : list)
        if (Ball* ball = ref.Get()) ball->IsStartWar = true;
    BossWar::Instance().SideOf(blue).ready = true;
}

}  // namespace td
