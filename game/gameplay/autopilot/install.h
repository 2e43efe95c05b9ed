// The autopilot's install function: its part of the state dump (the autopilot hooks itself
// before every frame only while it is enabled).
#pragma once

namespace td {

void InstallAutopilotComponents();

// Part of the install kept next to the autopilot's state (autopilot.cpp).
void AddAutopilotStateDump();

}  // namespace td
