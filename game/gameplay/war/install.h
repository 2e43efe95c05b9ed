// The boss war's install function: the boss and game-mode components, the war's steps on the
// player (MyGame's war seam) and the war part of the state dump.
#pragma once

namespace td {

void InstallWarComponents();

// Parts of the install kept next to what they use (my_game_war.cpp, war_state.cpp).
void AddPlayerWarSteps();
void AddWarStateDump();

}  // namespace td
