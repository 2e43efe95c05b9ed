// BossRole: the boss at the end of the road, a big red number that turns into red figures when the
// player arrives. It shows its count on three digit rigs (one, two and three digits: GeObj, ShiObj,
// BaiObj; each rig's children are its digit positions, ones first, each position's children the
// models of the digits 0 to 9), answers StartBossWar with the versus panel's numbers and its own
// count, moves the red figures' parent to itself, lays its figures out (zhen_xing_task.h) and
// shrinks away while they fight.
//
// Its count is the road's (a RoadBoss on its object or a parent), else the scene's MyNumber; a lost
// war's remaining count (Globals.BossHaveHp) replaces it on the next try. The boss comes back at
// full size with the next road; a boss that outlives its road gets its size back when the next
// level is prepared.
//
// Template: "Bundles/Stage/Boss" (the road's Boss object carries it).
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include <glm/vec3.hpp>
#include <map>
#include <vector>

#include "engine/core/reflect.h"
#include "engine/core/task.h"
#include "game/frame/msg_mng.h"

namespace td {

class Animator;
class Ball;

class BossRole : public Component {
    TD_COMPONENT(BossRole, Component)
  public:
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("MyNumber", &BossRole::MyNumber)("NumberAnimator", &BossRole::NumberAnimator)(
            "GeObj", &BossRole::GeObj)("ShiObj", &BossRole::ShiObj)("BaiObj", &BossRole::BaiObj);
    }

    static constexpr const char* TemplatePath = "Bundles/Stage/Boss";
    static constexpr float HiddenScale = 0.001f;

    int MyNumber = 100;
    Ref<Animator> NumberAnimator;
    std::vector<Ref<Ball>> m_blueList;
    Ref<GameObject> GeObj;
    Ref<GameObject> ShiObj;
    Ref<GameObject> BaiObj;
    std::map<int, std::vector<Ref<GameObject>>> m_geObjList, m_shiObjList, m_baiObjList;

    void Start() override;

    // Message handlers.
    void StartBossWar(Msg& msg);
    void GameOverResultEvent(Msg& msg);
    void SetBossHpEvetn(Msg& msg);
    void HuiShouBallEvent(Msg& msg);

    // Builds the three digit maps from the rigs and shows MyNumber.
    void InitNumber();
    // Shows value on the rig of its digit count; 4 or more characters change nothing.
    void SetMyNumberShow(int value);
    // The boss's formation.
    Task CreateBallZhenXing();

    // "bossGe", "bossShi" or "bossBai" by the length of value's decimal text; "" otherwise.
    static const char* DigitCountState(int value);

  private:
    // MyNumber takes the carried count when there is one; then the digit-count state plays and
    // the digits are shown. With carriedOnly, nothing at all happens when nothing is carried.
    void TakeCount(bool carriedOnly);

    glm::vec3 m_scale{1};
    bool m_registered = false;
    uint64_t m_warSerial = 0;
};

}  // namespace td
