// UIRoot: the scene singleton at the top of the user interface. It is built in the start-up
// scene with the canvas and the splash image, and survives into the game scene. The start-up
// task hides Splash when it loads the game scene.
//
// Overlays loaded from packaged templates on demand become its children: LoadUI makes one,
// FindUI finds the first child that has the component asked for. The loading overlay
// ("UtilityUI/LoadingUI") is loaded by the first ShowLoadingUI, found again by the next ones and
// destroyed by HideLoadingUI; a missing overlay asset shows nothing (logged once).
#pragma once
#include <string>

#include "engine/assets/asset_database.h"
#include "engine/core/gameobject.h"
#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "game/frame/mono_singleton.h"

namespace td {

class LoadingUI;

class UIRoot : public MonoSingleton<UIRoot> {
    TD_COMPONENT(UIRoot, MonoSingleton<UIRoot>)
  public:
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("Splash", &UIRoot::Splash)("UICamera", &UIRoot::UICamera);
    }

    static constexpr const char* LoadingUIPath = "UtilityUI/LoadingUI";

    // The splash image shown while the game starts.
    Ref<GameObject> Splash;
    // Assigned in the layout; nothing reads it.
    Ref<Camera> UICamera;

    // A new instance of the template at `name` under this object, and its T; nullptr when there
    // is no template (or the instance has no T).
    template <class T>
    T* LoadUI(const std::string& name) {
        GameObject* go = LoadInstance(name);
        return go ? go->GetComponent<T>() : nullptr;
    }
    // The T of the first direct child that has one.
    template <class T>
    T* FindUI() const {
        Transform* t = transform();
        for (int i = 0; i < t->childCount(); ++i) {
            GameObject* child = t->GetChild(i)->gameObject();
            if (child->IsDestroying()) continue;
            if (T* c = child->GetComponent<T>()) return c;
        }
        return nullptr;
    }
    void ShowLoadingUI();
    void HideLoadingUI();

  private:
    GameObject* LoadInstance(const std::string& name);
    bool m_reportedMissingLoading = false;
};

}  // namespace td
