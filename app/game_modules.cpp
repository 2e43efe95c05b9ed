#include "app/game_modules.h"

#include "engine/anim/install.h"
#include "engine/audio/install.h"
#include "engine/physics/install.h"
#include "engine/render/install.h"
#include "game/audio/install.h"
#include "game/data/install.h"
#include "game/frame/install.h"
#include "game/gameplay/autopilot/install.h"
#include "game/gameplay/balls/install.h"
#include "game/gameplay/effects/install.h"
#include "game/gameplay/gates/install.h"
#include "game/gameplay/hazards/install.h"
#include "game/gameplay/player/install.h"
#include "game/gameplay/road/install.h"
#include "game/gameplay/war/install.h"
#include "game/services/install.h"
#include "game/ui/game_ui_install.h"
#include "platform/install.h"

namespace td {

void InstallGameModules() {
    // The engine's modules. Core and assets need no install: the world, transforms and the
    // template, scene, settings and text kinds are built in.
    InstallPhysicsComponents();
    InstallAnimComponents();
    InstallRenderComponents();
    InstallAudioComponents();

    // The game's modules, in the order the state dump lists their parts (audio, progress, app
    // data, skins, config, game type, active views, autopilot, effects, player, road, war).
    InstallGameAudioComponents();
    InstallDataComponents();
    InstallFrameComponents();
    InstallServicesComponents();
    InstallAutopilotComponents();
    InstallBallsComponents();
    InstallEffectsComponents();
    InstallGatesComponents();
    InstallHazardsComponents();
    InstallPlayerComponents();
    InstallRoadComponents();
    InstallWarComponents();

    // The outside services last: the network and ads close the state dump.
    InstallPlatformComponents();

    // The user interface: the engine's UI layer and its text, then the game's views. Its state
    // dump part ("ui") comes last.
    InstallGameUi();
}

}  // namespace td
