// The hazards module's install function: the obstacles, pushing plates, windmills, pendulums,
// stars and the other road pieces that act on the player.
#pragma once

namespace td {

void InstallHazardsComponents();

}  // namespace td
