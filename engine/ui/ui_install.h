// The UI module's wiring: registers its component types (RectTransform, Canvas, Image, Text,
// LocalizedText, Button, Toggle, Blocker) and the asset kinds "sprite" (.png + .sprite) and
// "layout" (.ui, docs/ui.md). The host calls it once at start-up; tests call it too. Calling
// it again does nothing.
#pragma once

namespace td::ui {

void InstallUiModule();

// Gives the UI its text: a glyph atlas over the shipped font chain (read through the asset
// database, so an asset overlay can replace a font) as the TextSource. Needs the font kind
// (InstallFontAssets) and the asset roots; the host calls it once they are set.
void InstallTextEngine();

}  // namespace td::ui
