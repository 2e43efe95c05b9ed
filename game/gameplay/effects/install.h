// The effects module's install function: the effect pool and item components, the effect
// manager (a frame service of the hub) and the effects part of the state dump.
#pragma once

namespace td {

void InstallEffectsComponents();

// Part of the install kept next to the manager (effect_manager.cpp).
void AddEffectsStateDump();

}  // namespace td
