// The game UI module's wiring, called once by the host at start-up (tests call what they need):
// the view framework's component types, the "UIManager" factory of the hub, the opener of the
// game screen, the language table behind localised texts, and the state dump's "ui" part.
#pragma once

namespace td {

class World;

void InstallGameUi();
// The test ads' screen in the world (the host calls it once the world exists).
void AttachTestAdScreen(World& world);

}  // namespace td
