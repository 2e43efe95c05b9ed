// The application frame's install function: the start-up and game-scene roots (Init, Main,
// UIRoot), the pool component, the timer manager and the frame's part of the state dump.
#pragma once

namespace td {

void InstallFrameComponents();

// Part of the install kept next to what it reads (frame_state.cpp).
void AddFrameStateDump();

}  // namespace td
