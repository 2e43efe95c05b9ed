// UIRoot: the scene singleton at the top of the user interface. It is built in the start-up
// scene with the canvas and the splash image, and survives into the game scene. The start-up
// task hides Splash when it loads the game scene.
#pragma once
#include "engine/core/gameobject.h"
#include "engine/core/ref.h"
#include "game/frame/mono_singleton.h"

namespace td {

class UIRoot : public MonoSingleton<UIRoot> {
    TD_COMPONENT(UIRoot, MonoSingleton<UIRoot>)
  public:
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("Splash", &UIRoot::Splash);
    }

    // The splash image shown while the game starts.
    Ref<GameObject> Splash;
};

}  // namespace td
