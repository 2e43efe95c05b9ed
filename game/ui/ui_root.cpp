/*
 * Instantiates overlay templates as children of the root and drives the loading overlay. Showing
 * looks for a live overlay among the children before loading one, so repeated calls reuse it.
 */
#include "game/ui/ui_root.h"

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "game/ui/loading_ui.h"
#include "engine/core/field_codecs.h"

namespace td {

GameObject* UIRoot::LoadInstance(const std::string& name) {
    auto asset = AssetDatabase::Load<TemplateAsset>(name);
    if (!asset || !asset->root()) return nullptr;
    return World::Current().Instantiate(asset->root(), transform());
}

void UIRoot::ShowLoadingUI() {
    LoadingUI* loading = FindUI<LoadingUI>();
    if (!loading) loading = LoadUI<LoadingUI>(LoadingUIPath);
    if (!loading) {
        // The flag keeps a missing overlay from logging an error on each call.
        if (!m_reportedMissingLoading) {
            m_reportedMissingLoading = true;
            LogError(std::string("UIRoot: no loading overlay at '") + LoadingUIPath + "'; nothing is shown");
        }
        return;
    }
    loading->Show();
}

void UIRoot::HideLoadingUI() {
    // FindUI skips children being destroyed, so a later show does not pick up a dying overlay.
    if (LoadingUI* loading = FindUI<LoadingUI>()) loading->Close();
}

}  // namespace td
