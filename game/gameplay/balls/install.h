// The battle balls' install function: the Ball component.
#pragma once

namespace td {

void InstallBallsComponents();

}  // namespace td
