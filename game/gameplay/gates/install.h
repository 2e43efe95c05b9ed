// The gates module's install function: the number gate (NpcNumber).
#pragma once

namespace td {

void InstallGatesComponents();

}  // namespace td
