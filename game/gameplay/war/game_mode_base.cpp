#include "game/gameplay/war/game_mode_base.h"

#include "engine/core/field_codecs.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_renderer.h"
#include "game/data/skin_progress.h"
#include "game/data/user.h"
#include "game/frame/globals.h"
#include "game/gameplay/balls/ball.h"
#include "game/gameplay/balls/ball_roster.h"
#include "game/gameplay/balls/child_monster_pools.h"
#include "game/gameplay/effects/effect_manager.h"
#include "game/gameplay/road/road_boss.h"
#include "game/gameplay/skins/skins.h"
#include "game/gameplay/war/boss_role.h"
#include "game/gameplay/war/boss_war.h"

namespace td {

namespace {

// The source figure of a side: made from the template (the pool is empty), kept out of the pool
// and inactive; every pooled figure of the side is a copy of it. nullptr when no figure can be
// made (the pools have logged the missing template).
Ball* MakeSource(const char* key, bool blue, GameObject* father) {
    ChildMonsterPools& pools = ChildMonsterPools::Instance();
    GameObject* first = pools.GetPools(key, nullptr);
    if (!first) return nullptr;
    Ball* ball = first->GetComponent<Ball>();
    if (!ball) {
        LogError(std::string("GameModeBase: the template ") + ChildMonsterPools::TemplateFolder + key +
                 " has no Ball; its side gets no figures");
        first->SetActive(false);
        return nullptr;
    }
    ball->IsBlue = blue;
    if (father && first->transform()->parent() != father->transform())
        first->transform()->SetParent(father->transform(), false);
    first->SetActive(false);
    return ball;
}

void Fill(const char* key, bool blue, GameObject* father, int copies) {
    Ball* source = MakeSource(key, blue, father);
    if (!source) return;
    // The meshes (near and far) and materials of a figure are loaded now, not by the first frame
    // that draws the war: the figure's face is a mesh file, and its far version is made from it.
    for (MeshRenderer* r : source->gameObject()->GetComponentsInChildren<MeshRenderer>(true)) {
        r->resolvedMesh();
        r->resolvedLodMesh();
        r->resolvedMaterial();
    }
    ChildMonsterPools& pools = ChildMonsterPools::Instance();
    // Copies of an inactive source are born inactive: nothing wakes up, nothing joins the physics
    // world until a formation takes them.
    for (int i = 0; i < copies; ++i)
        if (GameObject* copy = source->Clone()) {
            if (Ball* ball = copy->GetComponent<Ball>()) ball->FindParts();
            pools.SetPools(key, copy);
        }
    // The side's roster is listed now, with the scene: the first figure that starts (a piece
    // the number throws off, long before the war) would otherwise list the whole pool then.
    if (father) BallRoster::Of(father);
}

}  // namespace

void GameModeBase::Start() {
    if (!m_registered) {
        m_registered = true;
        MsgMng::AddListener(MsgTypeEnum::HuiShouBallEvent,
                            MsgHandler::Bind<&GameModeBase::HuiShouBallEvent>(this));
        MsgMng::AddListener(MsgTypeEnum::GameInter, MsgHandler::Bind<&GameModeBase::GameInter>(this));
        MsgMng::AddListener(MsgTypeEnum::GameFinish, MsgHandler::Bind<&GameModeBase::GameFinish>(this));
    }
    Physics::IgnoreLayerCollision(BlueLayer, BlueLayer);
    Physics::IgnoreLayerCollision(RedLayer, RedLayer);
    Physics::IgnoreLayerCollision(BlueLayer, RedLayer, false);

    ChildMonsterPools& pools = ChildMonsterPools::Instance();
    pools.BlueObj = blueFatherObj;
    pools.RedObj = redFatherObj;
    BossWar::Instance().Clear();
    GetHuoDePiFuJinDu();
    CreateMyInfo();
    CreateNpcInfo();
    PrewarmDieEffects();
    DressRoadBoss();
}

void GameModeBase::PrewarmDieEffects() {
    EffectManager* fx = Globals::Instance().effectMng();
    if (!fx) return;
    fx->Prewarm(Ball::BlueDieEffect, DieEffectsPerSide);
    fx->Prewarm(Ball::RedDieEffect, DieEffectsPerSide);
}

void GameModeBase::DressRoadBoss() {
    World& world = World::Current();
    for (RoadBoss* place : world.FindObjectsOfType<RoadBoss>()) {
        if (place->IsDestroying() || place->gameObject()->IsDestroying()) continue;
        if (place->GetComponentInChildren<BossRole>(true)) continue;
        if (!m_bossTemplate || !m_bossTemplate->root()) {
            m_bossTemplate = AssetDatabase::Load<TemplateAsset>(BossRole::TemplatePath);
            if (!m_bossTemplate || !m_bossTemplate->root()) {
                if (!m_bossMissingLogged)
                    LogError(std::string("GameModeBase: no boss template at ") + BossRole::TemplatePath);
                m_bossMissingLogged = true;
                return;
            }
        }
        world.Instantiate(m_bossTemplate->root(), place->transform(), false);
    }
}

void GameModeBase::GetHuoDePiFuJinDu() {
    m_is_3 = false;
    m_curPiFuIndex = SkinProgress::NextSkin();
    if (Skins::IsTrialLevel(m_curPiFuIndex, User::Instance()->Data()._showLv)) m_is_3 = true;
}

void GameModeBase::CreateMyInfo() {
    Fill(ChildMonsterPools::BlueKey, true, blueFatherObj.Get(), BlueCopies);
    if (!m_is_3) ChildMonsterPools::Instance().SetBlueMaterials(User::Instance()->Data().curPreId);
}

void GameModeBase::CreateNpcInfo() {
    Fill(ChildMonsterPools::RedKey, false, redFatherObj.Get(), RedCopies);
}

void GameModeBase::HuiShouBall() {
    ChildMonsterPools& pools = ChildMonsterPools::Instance();
    pools.HuiShouChildren(ChildMonsterPools::BlueKey, blueFatherObj.Get());
    pools.HuiShouChildren(ChildMonsterPools::RedKey, redFatherObj.Get());
}

void GameModeBase::HuiShouBallEvent(Msg&) {
    HuiShouBall();
    BossWar::Instance().Clear();
    DressRoadBoss();
}

void GameModeBase::GameInter(Msg& msg) {
    Log("加载地形lv " + std::to_string(msg.GetParam<int>(0)));
    if (GameObject* level = m_game_level_Obj.Get()) World::Current().Destroy(level);
    m_game_level_Obj.Reset();
}

void GameModeBase::GameFinish(Msg& msg) {
    BossWar& war = BossWar::Instance();
    war.finishSeen = true;
    war.finishCode = msg.GetParam<int>(0);
    war.finishReward = msg.GetParam<int>(1);
}

}  // namespace td
