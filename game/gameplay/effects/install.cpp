/*
 * Registers the two effect components, adds the effect manager as a frame service named
 * "EffectManager", and hooks the effects section into the state dump.
 */
#include "game/gameplay/effects/install.h"

#include "engine/core/field_codecs.h"
#include "engine/core/reflect.h"
#include "game/frame/manager_base.h"
#include "game/gameplay/effects/effect_item.h"
#include "game/gameplay/effects/effect_manager.h"
#include "game/gameplay/effects/effect_pool.h"

namespace td {

void InstallEffectsComponents() {
    ComponentRegistry::Add<EffectItem>();
    ComponentRegistry::Add<EffectPool>();
    AddFrameService<EffectManager>("EffectManager");
    AddEffectsStateDump();
}

}  // namespace td
