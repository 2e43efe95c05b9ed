/*
 * Shows the boss's number with digit models and, when the war starts, replaces the boss with a
 * formation of figures. Start registers the message handlers, takes the number and builds the
 * digit lists; SetBossHpEvetn may replace the number later. StartBossWar announces the number,
 * starts the coroutine that works on m_blueList and hides the boss by scale. When the result
 * comes, the figures still standing in that list celebrate and spread out. HuiShouBallEvent
 * restores the scale and invalidates the formation in progress through m_warSerial.
 */
#include "game/gameplay/war/boss_role.h"

#include <string>

#include "engine/anim/animator.h"
#include "engine/anim/tween.h"
#include "engine/core/field_codecs.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "game/frame/globals.h"
#include "game/gameplay/balls/ball.h"
#include "game/gameplay/balls/child_monster_pools.h"
#include "game/gameplay/effects/effect_manager.h"
#include "game/gameplay/road/road_boss.h"
#include "game/gameplay/war/war_camera.h"
#include "game/gameplay/war/zhen_xing_task.h"

namespace td {

namespace {

// The boss bursts into its figures in its own red (the player's number bursts blue).
constexpr const char* kSplitEffect = "Bundles/NewEffect/Prefab/number_split_red";
constexpr float kSplitEffectTime = 2.2f;
constexpr float kSplitEffectRise = 0.12f;

void SetActiveIfDiffers(GameObject* go, bool want) {
    if (go && go->activeSelf() != want) go->SetActive(want);
}

// position index -> that position's digit models.
void Collect(GameObject* rig, std::map<int, std::vector<Ref<GameObject>>>& out) {
    // Without a rig the map stays empty, and HideAll and ShowChar then do nothing.
    if (!rig) return;
    Transform* t = rig->transform();
    for (int i = 0; i < t->childCount(); ++i) {
        Transform* position = t->GetChild(i);
        auto& models = out[i];
        for (int d = 0; d < position->childCount(); ++d)
            models.emplace_back(position->GetChild(d)->gameObject());
    }
}

void HideAll(std::map<int, std::vector<Ref<GameObject>>>& rig) {
    for (auto& [i, models] : rig)
        for (auto& ref : models) SetActiveIfDiffers(ref.Get(), false);
}

// At position `position` of the rig, a model is shown exactly when the decimal text of its index
// is the character c.
void ShowChar(std::map<int, std::vector<Ref<GameObject>>>& rig, int position, char c) {
    auto it = rig.find(position);
    if (it == rig.end()) return;
    auto& models = it->second;
    // A model's child index is its digit: for '7' only models[7] is on. Indices above 9 are
    // switched off, as '0' + i is no digit there.
    for (size_t i = 0; i < models.size(); ++i)
        SetActiveIfDiffers(models[i].Get(), i <= 9 && char('0' + i) == c);
}

}  // namespace

const char* BossRole::DigitCountState(int value) {
    // Four characters or more give an empty string, which TakeCount takes as no state to play.
    switch (std::to_string(value).size()) {
        case 1:
            return "bossGe";
        case 2:
            return "bossShi";
        case 3:
            return "bossBai";
        default:
            return "";
    }
}

void BossRole::Start() {
    // Guards against a second Start, which would add the listeners again and could record the
    // hidden scale as the resting one.
    if (!m_registered) {
        m_registered = true;
        m_scale = transform()->localScale();
        MsgMng::AddListener(MsgTypeEnum::StartBossWar, MsgHandler::Bind<&BossRole::StartBossWar>(this));
        MsgMng::AddListener(MsgTypeEnum::GameOverResultEvent,
                            MsgHandler::Bind<&BossRole::GameOverResultEvent>(this));
        MsgMng::AddListener(MsgTypeEnum::SetBossHpEvetn, MsgHandler::Bind<&BossRole::SetBossHpEvetn>(this));
        MsgMng::AddListener(MsgTypeEnum::HuiShouBallEvent,
                            MsgHandler::Bind<&BossRole::HuiShouBallEvent>(this));
        // The road's count is only the starting value; a carried number replaces it in TakeCount.
        if (RoadBoss* road = GetComponentInParent<RoadBoss>()) MyNumber = road->count;
    }
    TakeCount(false);
    // The split the war opens with is made with the road, not on the frame the war starts.
    if (EffectManager* fx = Globals::Instance().effectMng()) fx->Prewarm(kSplitEffect, 1);
}

void BossRole::TakeCount(bool carriedOnly) {
    // 0 means that no number is carried. Start then goes on with the number it has, while the
    // message handler, which passes true, leaves the display alone.
    int carried = Globals::Instance().BossHaveHp;
    if (carriedOnly && carried == 0) return;
    if (carried != 0) MyNumber = carried;
    const char* state = DigitCountState(MyNumber);
    if (*state)
        if (Animator* anim = NumberAnimator.Get()) anim->Play(state);
    InitNumber();
}

void BossRole::SetBossHpEvetn(Msg&) {
    TakeCount(true);
}

void BossRole::InitNumber() {
    // Collect appends, so the lists must be emptied first. Otherwise a second call would list ten
    // models twice, and the copies at index 10 and above would switch the shown digit off again.
    m_geObjList.clear();
    m_shiObjList.clear();
    m_baiObjList.clear();
    Collect(GeObj.Get(), m_geObjList);
    Collect(ShiObj.Get(), m_shiObjList);
    Collect(BaiObj.Get(), m_baiObjList);
    SetMyNumberShow(MyNumber);
}

void BossRole::SetMyNumberShow(int value) {
    std::string text = std::to_string(value);
    switch (text.size()) {
        case 1:
            ShowChar(m_geObjList, 0, text[0]);
            HideAll(m_shiObjList);
            HideAll(m_baiObjList);
            break;
        case 2:
            // Position 0 holds the ones, so the text is read from its end: for 42, '2' goes to
            // position 0 and '4' to position 1.
            ShowChar(m_shiObjList, 0, text[1]);
            ShowChar(m_shiObjList, 1, text[0]);
            HideAll(m_geObjList);
            HideAll(m_baiObjList);
            break;
        case 3:
            ShowChar(m_baiObjList, 0, text[2]);
            ShowChar(m_baiObjList, 1, text[1]);
            ShowChar(m_baiObjList, 2, text[0]);
            HideAll(m_geObjList);
            HideAll(m_shiObjList);
            break;
        // A longer number leaves the models as they were.
        default:
            break;
    }
}

void BossRole::StartBossWar(Msg& msg) {
    int n = msg.GetParam<int>(0);
    MsgMng::Dispatch(MsgTypeEnum::OpenVsIconEvent, {n, MyNumber});
    MsgMng::Dispatch(MsgTypeEnum::GetBossHpEvent, {MyNumber});
    if (GameObject* red = ChildMonsterPools::Instance().RedObj.Get())
        red->transform()->SetPosition(transform()->position());
    StartCoroutine(CreateBallZhenXing());
    // Scaling instead of deactivating keeps the object active for the coroutine just started, and
    // HuiShouBallEvent needs only to put m_scale back.
    transform()->SetLocalScale(glm::vec3(HiddenScale));
    // The boss's stand goes with it: the fight has the whole arena.
    if (Transform* place = transform()->parent())
        if (Transform* pad = place->Find("Pad"))
            Tween::Scale(pad, glm::vec3(0.001f, 1.f, 0.001f), 0.45f).SetEase(Ease::InBack);
}

Task BossRole::CreateBallZhenXing() {
    if (EffectManager* fx = Globals::Instance().effectMng())
        fx->AddEffect(transform()->position() + glm::vec3(0, kSplitEffectRise, 0), kSplitEffect,
                      kSplitEffectTime, glm::quat(0, 0, 0, 0), true);
    // The serial is copied at the start of this war. If HuiShouBallEvent raises m_warSerial from 0
    // to 1, a check holding 0 turns false for good, even once another war has begun. The Ref makes
    // the check false as well when the boss is gone.
    uint64_t serial = m_warSerial;
    Ref<BossRole> self(this);
    co_await RunZhenXing(BossZhenXing, MyNumber, m_blueList, [self, serial] {
        BossRole* boss = self.Get();
        return boss && boss->m_warSerial == serial;
    });
}

void BossRole::GameOverResultEvent(Msg&) {
    std::vector<Transform*> standing;
    for (auto& ref : m_blueList) {
        Ball* ball = ref.Get();
        // Figures that are gone, dead or inactive neither jump nor take a place in the spread.
        if (ball && ball->IsLive && ball->gameObject()->activeInHierarchy()) {
            ball->StartCoroutine(ball->WinJump());
            standing.push_back(ball->transform());
        }
    }
    SpreadSurvivors(standing);
}

void BossRole::HuiShouBallEvent(Msg&) {
    // Must change with every recall, or a formation from the recalled war would still pass its
    // check.
    ++m_warSerial;
    transform()->SetLocalScale(m_scale);
}

}  // namespace td
