// The game data module's install function: the User profile component, the assets and config
// managers, the config record classes and the progress, app data, skins and config parts of the
// state dump.
#pragma once

namespace td {

void InstallDataComponents();

// Part of the install kept next to what it reads (data_state.cpp).
void AddDataStateDump();

}  // namespace td
