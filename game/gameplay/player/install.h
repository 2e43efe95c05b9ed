// The player module's install function: the runner (MyGame), the level controller
// (GameCenter) and the player part of the state dump.
#pragma once

namespace td {

void InstallPlayerComponents();

// Part of the install kept next to what it uses (my_game.cpp).
void AddPlayerStateDump();

}  // namespace td
