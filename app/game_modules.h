// The modules the game is made of. InstallGameModules() runs each module's install function:
// after it, scene and template files can name every component type, the hub finds its managers
// and services, the start-up finds its services, and scripts know every command. The host's
// start-up calls it (installing again changes nothing); so do verify-levels and the tests that
// build the whole game.
#pragma once

namespace td {

void InstallGameModules();

}  // namespace td
