/*
 * Keeps an ordered list of named views taken from one canvas, and opens, closes and reports them
 * by name. Init fills the list, so until it has run no name is found. ShowView and CloseView both
 * look the view up with Find, which also yields null when a listed view's Ref no longer resolves.
 */
#include "game/ui/ui_manager.h"

#include "engine/core/gameobject.h"
#include "engine/core/log.h"

namespace td {

UIManager::UIManager(Transform* canvas) : m_canvas(canvas) {}

void UIManager::Init() {
    // Emptying the list first lets Init run again without its earlier entries counting as
    // duplicates.
    m_viewbase.clear();
    Transform* canvas = m_canvas.Get();
    if (!canvas) return;
    for (int i = 0; i < canvas->childCount(); ++i) {
        GameObject* child = canvas->GetChild(i)->gameObject();
        auto* view = child->GetComponent<ViewBase>();
        if (!view) continue;
        if (Find(child->name())) {
            LogError("UIManager: a second view named '" + child->name() + "' under the canvas is left out");
            continue;
        }
        m_viewbase.emplace_back(child->name(), Ref<ViewBase>(view));
    }
}

ViewBase* UIManager::Find(const std::string& name) const {
    for (auto& [key, view] : m_viewbase)
        if (key == name) return view.Get();
    return nullptr;
}

ViewBase* UIManager::ShowView(const std::string& name, std::shared_ptr<ViewDataBase> data) {
    ViewBase* view = Find(name);
    if (!view) return nullptr;
    // The object is activated before the hook, so ShowView(data) runs on an active view.
    view->gameObject()->SetActive(true);
    view->ShowView(data);
    return view;
}

void UIManager::CloseView(const std::string& name) {
    if (ViewBase* view = Find(name)) view->OnDisable();
}

Camera* UIManager::UIcamere() {
    if (Camera* cached = m_uicamere.Get()) return cached;
    if (Transform* canvas = m_canvas.Get())
        if (auto* cam = canvas->gameObject()->GetComponentInChildren<Camera>()) m_uicamere = Ref<Camera>(cam);
    return m_uicamere.Get();
}

std::vector<std::string> UIManager::OpenViews() const {
    std::vector<std::string> open;
    for (auto& [name, ref] : m_viewbase) {
        ViewBase* view = ref.Get();
        if (!view || !view->gameObject()->activeInHierarchy()) continue;
        bool shrunk = false;
        // A zero x or y scale on the view or any ancestor hides it, so (0, 1, 1) counts as closed;
        // z is not looked at.
        for (Transform* t = view->transform(); t; t = t->parent()) {
            glm::vec3 s = t->localScale();
            if (s.x == 0 || s.y == 0) shrunk = true;
        }
        if (!shrunk) open.push_back(name);
    }
    return open;
}

}  // namespace td
