// The platform's install function: the outside services' frame and shutdown hooks (deliver the
// SDKs' events between frames, commit the event store at a clean exit), the script lines "ad"
// and "network" and their parts of the state dump.
#pragma once

namespace td {

void InstallPlatformComponents();

// Parts of the install kept next to what they drive (network.cpp, outside_services.cpp).
void AddNetworkCommands();
void AddOutsideServicesHooks();

}  // namespace td
