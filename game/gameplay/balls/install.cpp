/*
 * Registers the Ball component type with the component registry and does nothing else.
 */
#include "game/gameplay/balls/install.h"

#include "engine/core/field_codecs.h"
#include "engine/core/reflect.h"
#include "game/gameplay/balls/ball.h"

namespace td {

void InstallBallsComponents() {
    ComponentRegistry::Add<Ball>();
}

}  // namespace td
