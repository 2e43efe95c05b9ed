/*
 * Registers NpcNumber, the one component of this module, with the component registry.
 */
#include "game/gameplay/gates/install.h"

#include "engine/core/field_codecs.h"
#include "engine/core/reflect.h"
#include "game/gameplay/gates/npc_number.h"

namespace td {

void InstallGatesComponents() {
    ComponentRegistry::Add<NpcNumber>();
}

}  // namespace td
