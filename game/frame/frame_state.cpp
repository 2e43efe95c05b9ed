// The application frame's part of the headless state dump: the game state by name and the
// views and panels that are showing (active children of the UI root's canvas, one level of
// panels below each view).
#include "engine/core/state_dump.h"

#include <nlohmann/json.hpp>
#include "engine/core/world.h"
#include "game/frame/globals.h"
#include "game/frame/install.h"
#include "game/frame/ui_root_access.h"

namespace td {
namespace {

const char* GameTypeName(GameType t) {
    switch (t) {
        case GameType::Stop: return "Stop";
        case GameType::GameIng: return "GameIng";
        case GameType::GameFaile: return "GameFaile";
        case GameType::GameReday: return "GameReday";
        case GameType::GameWin: return "GameWin";
    }
    return "Stop";
}

Json GameTypeState() { return GameTypeName(Globals::Instance().CurGameType()); }

Json ActiveState() {
    Json out = Json::array();
    GameObject* root = UiRootAccess::Root();
    if (!root) return out;
    GameObject* canvas = root->FindChild("Canvas");
    if (!canvas) return out;
    for (auto& view : canvas->children()) {
        if (!view->activeSelf()) continue;
        out.push_back(view->name());
        for (auto& panel : view->children())
            if (panel->activeSelf() && !panel->children().empty()) out.push_back(view->name() + "/" + panel->name());
    }
    return out;
}

}  // namespace

void AddFrameStateDump() {
    StateDump::AddProvider("gameType", GameTypeState);
    StateDump::AddProvider("active", ActiveState);
}

}  // namespace td
