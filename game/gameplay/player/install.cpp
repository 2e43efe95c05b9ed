/*
 * Makes the level controller and the runner known to the component registry, then adds the
 * player's state dump provider.
 */
#include "game/gameplay/player/install.h"

#include "engine/anim/animator.h"
#include "engine/core/field_codecs.h"
#include "engine/core/reflect.h"
#include "game/gameplay/player/game_center.h"
#include "game/gameplay/player/my_game.h"

namespace td {

void InstallPlayerComponents() {
    ComponentRegistry::Add<GameCenter>();
    ComponentRegistry::Add<MyGame>();
    AddPlayerStateDump();
}

}  // namespace td
