// The physics module's install function: its component types (bodies, box volumes, the
// character controller). The host's start-up calls it with every other module's; a test calls
// it when its scene or template uses a physics component.
#pragma once

namespace td {

void InstallPhysicsComponents();

}  // namespace td
