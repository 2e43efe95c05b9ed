// The player module's install function: the runner (MyGame), the level controller
// (GameCenter), the script line "start" and the player part of the state dump.
#pragma once

namespace td {

void InstallPlayerComponents();

// Parts of the install kept next to what they use (game_center.cpp, my_game.cpp).
void AddStartCommand();
void AddPlayerStateDump();

}  // namespace td
