/*
 * Registers the eight road component types of this module with the component registry in a single
 * call. Add takes the class as a template argument, so a new component needs both its header
 * included here and its own Add line below.
 */
#include "game/gameplay/hazards/install.h"

#include "engine/core/field_codecs.h"
#include "engine/core/reflect.h"
#include "game/gameplay/hazards/feng_che.h"
#include "game/gameplay/hazards/kiss_cry.h"
#include "game/gameplay/hazards/npc_anima.h"
#include "game/gameplay/hazards/npc_yao_bai_chui.h"
#include "game/gameplay/hazards/the_obs.h"
#include "game/gameplay/hazards/the_star.h"
#include "game/gameplay/hazards/tui_tui_ban.h"
#include "game/gameplay/hazards/zhen_send_event.h"

namespace td {

void InstallHazardsComponents() {
    ComponentRegistry::Add<FengChe>();
    ComponentRegistry::Add<KissCry>();
    ComponentRegistry::Add<NpcAnima>();
    ComponentRegistry::Add<NpcYaoBaiChui>();
    ComponentRegistry::Add<TheObs>();
    ComponentRegistry::Add<TheStar>();
    ComponentRegistry::Add<TuiTuiBan>();
    ComponentRegistry::Add<ZhenSendEvent>();
}

}  // namespace td
