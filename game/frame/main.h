// Main: the root component of the game scene "Init2". At creation it keeps itself and the UI
// root across scene loads and brings the hub up with its host object and the UI canvas; every
// frame it hands the frame time to the hub; when it is destroyed the hub deposes its managers.
//
// The UI root is made in the start-up scene and carried into "Init2", so the game scene cannot
// point at it from its file. Fields left empty in the scene are filled at creation: UIRoot with
// the object of the live UIRoot singleton (found, never made), UICanvas with that object's child
// "Canvas".
//
// Only the Main that brought the hub up drives and deposes it; a second one (a duplicate in a
// reloaded scene) leaves the hub alone.
#pragma once
#include "engine/core/component.h"
#include "engine/core/gameobject.h"
#include "engine/core/ref.h"

namespace td {

class Main : public Component {
    TD_COMPONENT(Main, Component)
  public:
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("UIRoot", &Main::UIRoot)("UICanvas", &Main::UICanvas);
    }

    // The UI root's scene object.
    Ref<GameObject> UIRoot;
    // The canvas under which the views are placed.
    Ref<Transform> UICanvas;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    bool isHubHost() const { return m_isHubHost; }

  private:
    bool m_isHubHost = false;
};

}  // namespace td
