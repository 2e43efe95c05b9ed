/*
 * Installs the platform's network commands first, then its outside-services hooks.
 */
#include "platform/install.h"

namespace td {

void InstallPlatformComponents() {
    AddNetworkCommands();
    AddOutsideServicesHooks();
}

}  // namespace td
