/*
 * Wires the UI module into the engine: component types go into the registry behind a lookup, then
 * the sprite, layout and font asset set-up runs.
 */
#include "engine/ui/ui_install.h"

#include <memory>
#include <typeindex>

#include "engine/ui/text/font_asset.h"

#include "engine/core/field_codecs.h"
#include "engine/core/reflect.h"
#include "engine/render/sprite.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_file.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace td::ui {
namespace {
// The lookup by type keeps a second install, as from a test, from adding T to the registry twice.
template <class T>
void AddOnce() {
    if (!ComponentRegistry::Find(std::type_index(typeid(T)))) ComponentRegistry::Add<T>();
}
}  // namespace

void InstallUiModule() {
    AddOnce<RectTransform>();
    AddOnce<Canvas>();
    AddOnce<Image>();
    AddOnce<Text>();
    AddOnce<LocalizedText>();
    AddOnce<Button>();
    AddOnce<Toggle>();
    AddOnce<Blocker>();
    RegisterSpriteAssetKind();
    RegisterLayoutAssetKind();
    InstallFontAssets();
}

}  // namespace td::ui
