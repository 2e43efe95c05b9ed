// The UI module's wiring: registers its component types (RectTransform, Canvas, Image, Text,
// LocalizedText, Button, Toggle, Blocker) and the asset kinds "sprite" (.png + .sprite) and
// "layout" (.ui, docs/ui.md). The host calls it once at start-up; tests call it too. Calling
// it again does nothing.
#pragma once

namespace td::ui {

void InstallUiModule();

}  // namespace td::ui
