// GameModeBase: the game scene's keeper of the battle figures. On its first frame it hands the two
// side parents to the ball pools and fills them: one source figure per side (kept out of the pool)
// and 300 blue and 280 red copies of it, so 301 blue and 281 red objects exist before the first
// war; the blue ones wear the chosen skin unless the level runs in a trial skin (which the player
// puts on a moment later). Whenever a level is prepared (HuiShouBallEvent) it takes every active
// figure back into its pool and forgets the last war.
//
// It also sets the physics matrix of the figures' layers (8 blue, 9 red): the sides meet each other
// and the ground, figures of one side pass through each other. And it gives every road's boss place
// (RoadBoss, built by the road importer) its boss: the template "Bundles/Stage/Boss" as a child,
// when the scene starts and whenever a level is prepared.
//
// Scene layout it expects (Init2.scene):
//   GameModeBase (this)   blueFatherObj: the blue figures' parent, at the player's finish place
//                         redFatherObj: the red figures' parent (the boss moves it to itself)
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include <memory>

#include "engine/assets/asset_database.h"
#include "engine/core/reflect.h"
#include "game/frame/msg_mng.h"

namespace td {

class GameModeBase : public Component {
    TD_COMPONENT(GameModeBase, Component)
  public:
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("blueFatherObj", &GameModeBase::blueFatherObj)("redFatherObj", &GameModeBase::redFatherObj)(
            "m_game_level_Obj", &GameModeBase::m_game_level_Obj);
    }

    Ref<GameObject> blueFatherObj;
    Ref<GameObject> redFatherObj;
    Ref<GameObject> m_game_level_Obj;
    int m_curPiFuIndex = 0;
    bool m_is_3 = false;

    static constexpr int BlueCopies = 300;
    static constexpr int RedCopies = 280;
    // Death puffs of each side made at scene start, so the fight never has to make one: each puff
    // lives 1.2 s, and the busiest stretch of a 300 against 280 war has about 160 of a side in
    // the air at once.
    static constexpr int DieEffectsPerSide = 192;
    static constexpr int BlueLayer = 8;
    static constexpr int RedLayer = 9;

    void Start() override;

    // Message handlers.
    void HuiShouBallEvent(Msg& msg);
    void GameInter(Msg& msg);
    void GameFinish(Msg& msg);

    // Takes every active figure of both sides back into its pool.
    void HuiShouBall();
    // m_is_3: this scene start falls on a trial-skin level.
    void GetHuoDePiFuJinDu();
    // Every road boss place without a boss gets one.
    void DressRoadBoss();
    // Fill the blue and the red pool.
    void CreateMyInfo();
    void CreateNpcInfo();
    // Makes the death puffs of both sides ahead of the first war.
    void PrewarmDieEffects();

  private:
    bool m_registered = false;
    bool m_bossMissingLogged = false;
    std::shared_ptr<TemplateAsset> m_bossTemplate;
};

}  // namespace td
