/*
 * Hands the module's install call on to the autopilot's state dump registration.
 */
#include "game/gameplay/autopilot/install.h"

namespace td {

void InstallAutopilotComponents() {
    AddAutopilotStateDump();
}

}  // namespace td
