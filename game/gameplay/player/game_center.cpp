#include "game/gameplay/player/game_center.h"

#include "engine/core/field_codecs.h"
#include "engine/core/log.h"
#include "engine/core/script_commands.h"
#include "game/data/app_data.h"
#include "game/data/user.h"
#include "game/frame/globals.h"
#include "game/gameplay/player/my_game.h"
#include "game/gameplay/road/game_road.h"
#include "game/services/analytics_helper.h"

namespace td {

TD_REGISTER_COMPONENT(GameCenter);

void GameCenter::Start() {
    CSH();
}

void GameCenter::CSH() {
    GameRoad::Instance()->CJGQ(AppData::Instance()._Lv);
    MyGame* player = MyGame::instance.Get();
    if (!player) {
        LogError("GameCenter: no player in the scene");
        return;
    }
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
    Globals::Instance().SetCurGameType(GameType::GameIng);
    AnalyticsHelper::Instance()->LogLevelStart(User::Instance()->Data()._showLv);
    player->KSYX();
}

namespace {
// Script line "start": starts the run as the home screen's start control does, once the level
// is prepared.
const bool g_startCommand =
    ScriptCommands::Register({"start", 0, 0, "start", nullptr, [](const std::vector<std::string>&) {
                                  if (Globals::Instance().CurGameType() != GameType::GameReday) {
                                      LogWarning("start: the level is not waiting for a start");
                                      return;
                                  }
                                  if (GameCenter* center = GameCenter::Existing())
                                      center->KSYX();
                                  else
                                      LogWarning("start: no level controller in the scene");
                              }});
}  // namespace

}  // namespace td
