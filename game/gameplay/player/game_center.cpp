/*
 * Drives the level loop from taps and the global game state. Start prepares a level through CSH;
 * later taps, read in LateUpdate, either start the waiting run through KSYX or prepare a road
 * again, after AdvanceLevel when the run was won.
 */
#include "game/gameplay/player/game_center.h"

#include "engine/core/input.h"
#include "engine/core/field_codecs.h"
#include "engine/core/log.h"
#include "game/data/app_data.h"
#include "game/data/user.h"
#include "game/frame/globals.h"
#include "game/gameplay/player/install.h"
#include "game/gameplay/player/my_game.h"
#include "game/gameplay/road/game_road.h"
#include "game/services/analytics_helper.h"

namespace td {

void GameCenter::Start() {
    CSH();
    // Taken after CSH has changed the state, so a tap on the first frame is compared with the
    // prepared level.
    m_shownState = Globals::Instance().CurGameType();
}

void GameCenter::LateUpdate() {
    Globals& hub = Globals::Instance();
    if (Input::GetMouseButtonDown(0) && hub.CurGameType() == m_shownState) Tap();
    m_shownState = hub.CurGameType();
}

void GameCenter::Tap() {
    Globals& hub = Globals::Instance();
    if (hub.gameview()) return;
    switch (hub.CurGameType()) {
        case GameType::GameReday:
            KSYX();
            break;
        case GameType::GameWin:
            AdvanceLevel();
            CSH();
            break;
        case GameType::GameFaile:
            CSH();
            break;
        default:
            break;
    }
}

void GameCenter::AdvanceLevel() {
    AppData& app = AppData::Instance();
    app.AdvanceLv();
    app.SaveData();
    // No user record is created here; the road level in AppData moves on either way.
    if (User* user = User::Existing()) {
        ++user->Data()._showLv;
        user->Data().level = user->Data()._showLv;
        user->save();
    }
}

void GameCenter::CSH() {
    // The road comes first: building it calls RoadEvents::roadBuilt, which sets the start marker
    // that the player's CSH moves to.
    GameRoad::Instance()->CJGQ(AppData::Instance()._Lv);
    MyGame* player = MyGame::instance.Get();
    if (!player) {
        LogError("GameCenter: no player in the scene");
        return;
    }
    // Shown first, so the model is active when CSH plays "stand" on it.
    player->XSJS();
    player->CSH();
}

void GameCenter::KSYX() {
    MyGame* player = MyGame::instance.Get();
    // Without a road (its template missing or broken) there is nothing to run on: stay home.
    if (!player || !player->PlayStartPos || !player->EnpPosObj) {
        LogError("GameCenter: no road was built; the run does not start");
        return;
    }
    // The player's Update moves only in this state.
    Globals::Instance().SetCurGameType(GameType::GameIng);
    AnalyticsHelper::Instance()->LogLevelStart(User::Instance()->Data()._showLv);
    player->KSYX();
}


}  // namespace td
