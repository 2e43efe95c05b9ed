/*
 * Hooks the war into the component registry and MyGame's step table.
 */
#include "game/gameplay/war/install.h"

#include "engine/anim/animator.h"
#include "engine/core/field_codecs.h"
#include "engine/core/reflect.h"
#include "game/gameplay/war/boss_role.h"
#include "game/gameplay/war/game_mode_base.h"

namespace td {

void InstallWarComponents() {
    ComponentRegistry::Add<BossRole>();
    ComponentRegistry::Add<GameModeBase>();
    // Assigns four entries of one shared table, so repeating it changes nothing.
    AddPlayerWarSteps();
    AddWarStateDump();
}

}  // namespace td
