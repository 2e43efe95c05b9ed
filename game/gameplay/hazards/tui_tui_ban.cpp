/*
 * Runs a numbered plate that counts down while it travels to a target. Start measures the path and
 * derives the speed and the interval between units; the first contact with the player arms Update,
 * which moves the plate and calls Decrement when an interval has passed. Decrement takes a unit,
 * loses the run, or hands over to Spent, which ends the slow-down and destroys the plate. The
 * plate does not write the player's number; it only sends messages for each unit.
 */
#include "game/gameplay/hazards/tui_tui_ban.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <string>

#include "engine/core/field_codecs.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/collision.h"
#include "game/frame/globals.h"
#include "game/frame/msg_mng.h"
#include "game/gameplay/effects/effect_manager.h"
#include "game/gameplay/hazards/road_events.h"

namespace td {

namespace {
// The flattened plate keeps a sliver of depth: a box of no depth at all is no volume.
constexpr float kMinDepthScale = 1e-3f;
}  // namespace

void TuiTuiBan::Start() {
    Transform* t = transform();
    Transform* box = t->parent() ? t->parent()->Find("box") : nullptr;
    if (box) {
        m_fatherPos = box->position();
    } else {
        LogError("TuiTuiBan on '" + gameObject()->name() +
                 "': its parent has no child 'box'; the plate is not pushed anywhere");
        m_fatherPos = t->position();
    }
    const glm::vec3 p = t->position();
    m_z = t->localScale().z;
    // Only z comes from the box, so the plate keeps its own x and y on the way.
    m_targetPos = {p.x, p.y, m_fatherPos.z};
    PlayNumber = 0;
    m_isOver = false;
    m_runTime = 0;
    m_runNumber = 0;
    m_loscalZTime = 0;
    CurNumber = NpcNumber;
    // A plate at z 4 with its box at z 10 and 1.2 s gets speed 5. The sign is dropped in Update,
    // where the direction comes from the target.
    m_speed = m_allTime > 0 ? (m_fatherPos.z - p.z) / m_allTime : 0;
    // Avoids a division by zero. With interval 0 the first Update after the contact calls
    // Decrement, which finds no unit to take and goes to Spent(false).
    if (NpcNumber <= 0)
        m_deCd = 0;
    else
        m_deCd = NpcNumber <= 30 ? m_allTime / float(NpcNumber) : m_speed / float(NpcNumber);
    InitNumber();
}

void TuiTuiBan::InitNumber() {
    if (!GeObj.Get())
        LogError("TuiTuiBan on '" + gameObject()->name() + "': the one-digit rig GeObj is not set");
    m_geObjList = DigitRig::Collect(GeObj.Get());
    m_shiObjList = DigitRig::Collect(ShiObj.Get());
    m_baiObjList = DigitRig::Collect(BaiObj.Get());
    SetMyNumberShow(NpcNumber);
}

void TuiTuiBan::SetMyNumberShow(int value) {
    DigitRig::Show(m_geObjList, m_shiObjList, m_baiObjList, value);
}

void TuiTuiBan::OnCollisionEnter(const Collision& collision) {
    // Later contacts are ignored, so PlayNumber keeps the value the player had at the first touch.
    if (m_isJinRu || !collision.gameObject) return;
    if (!RoadEvents::playerNumber) return;
    std::optional<int> number = RoadEvents::playerNumber(collision.gameObject);
    if (!number) return;
    m_isJinRu = true;
    PlayNumber = *number;
    m_mainBody = Ref<Transform>(collision.transform);
    // MyGame answers by dropping its forward speed to 0.8 until UpdateSpeed(false) arrives.
    MsgMng::Dispatch(MsgTypeEnum::UpdateSpeed, MakeMsgArgs({MsgArg(true)}));
}

void TuiTuiBan::Update() {
    // Runs from the contact on. (A player arriving with 0 is still a touch: its first due unit
    // loses the run instead of leaving it pushing a plate that never moves.)
    if (!m_isJinRu || m_isOver) return;
    const float dt = Time::deltaTime();
    Transform* t = transform();
    const glm::vec3 toTarget = m_targetPos - t->position();
    const float distance = glm::length(toTarget);
    // Once the plate has arrived there is no direction left, and dividing by the distance would
    // fail.
    if (distance > 1e-6f) {
        directionOfTravel = toTarget / distance;
        // Arrives and stays, rather than stepping past the box and back every frame.
        const float step = std::min(std::abs(m_speed) * dt, distance);
        t->Translate(directionOfTravel * step, Space::World);
    }
    m_runTime += dt;
    m_loscalZTime += dt;
    if (m_loscalZTime <= m_allTime) {
        glm::vec3 s = t->localScale();
        s.z = std::max((m_allTime - m_loscalZTime) * m_z, kMinDepthScale * m_z);
        t->SetLocalScale(s);
    }
    if (m_runTime >= m_deCd) {
        // Starts again from zero, so at most one unit goes per frame, however long the frame was.
        m_runTime = 0;
        Decrement();
    }
}

// m_runNumber counts the units taken so far. Player 3 against plate 5: three calls show 4, 3 and
// 2, and the fourth finds 3 >= 3 and loses the run. With 3 against 3 the third call shows 0 and
// the plate is spent, so a tie goes to the player.
void TuiTuiBan::Decrement() {
    if (m_runNumber < NpcNumber) {
        if (m_runNumber >= PlayNumber) {
            Log("数字耗尽了m_runNumber " + std::to_string(m_runNumber));
            Globals& hub = Globals::Instance();
            hub.BossHaveHp = 0;
            hub.SetCurGameType(GameType::GameFaile);
            // The state is set before this message goes out, so its listeners already see the lost
            // run.
            MsgMng::Dispatch(MsgTypeEnum::GameFinish, MakeMsgArgs({MsgArg(0), MsgArg(0)}));
            m_isOver = true;
            m_runNumber += 1;
            return;
        }
        CurNumber -= 1;
        SetMyNumberShow(CurNumber);
        MsgMng::Dispatch(MsgTypeEnum::UpdateFontNumnber);
        MsgMng::Dispatch(MsgTypeEnum::ThrowOneFontEvent);
        if (CurNumber != 0) {
            m_runNumber += 1;
            return;
        }
        Spent(true);
        m_runNumber += 1;
        return;
    }
    Spent(false);
    m_runNumber += 1;
}

void TuiTuiBan::Spent(bool withSmoke) {
    Log("结束了m_runNumber " + std::to_string(m_runNumber) + "   NpcNumber  " + std::to_string(NpcNumber));
    m_isOver = true;
    MsgMng::Dispatch(MsgTypeEnum::UpdateSpeed, MakeMsgArgs({MsgArg(false)}));
    if (withSmoke)
        if (EffectManager* effects = Globals::Instance().effectMng())
            effects->AddEffect(transform()->position(), kSmokeEffect, kSmokeTime, glm::quat(0, 0, 0, 0),
                               true);
    World::Current().Destroy(gameObject());
}

}  // namespace td
