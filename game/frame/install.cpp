/*
 * Registers the frame's component types, its timer manager and its state dump providers.
 */
#include "game/frame/install.h"

#include "engine/core/field_codecs.h"
#include "engine/core/reflect.h"
#include "game/frame/init.h"
#include "game/frame/main.h"
#include "game/frame/manager_base.h"
#include "game/frame/pool_comp.h"
#include "game/frame/timer_manager.h"

namespace td {

void InstallFrameComponents() {
    ComponentRegistry::Add<Init>();
    ComponentRegistry::Add<Main>();
    ComponentRegistry::Add<Pool_Comp>();
    // Only stores a factory; the hub makes the manager in Globals::Init, so this must run earlier.
    AddManager<TimerManager>("TimerManager");
    AddFrameStateDump();
}

}  // namespace td
