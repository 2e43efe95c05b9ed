/*
 * Ties the hub's life to a scene component, passing on creation, frame time and destruction.
 */
#include "game/frame/main.h"

#include "engine/core/field_codecs.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/frame/globals.h"
#include "game/frame/ui_root_access.h"

namespace td {

void Main::Awake() {
    if (!UIRoot)
        if (GameObject* root = UiRootAccess::Root()) UIRoot = Ref<GameObject>(root);
    if (!UICanvas && UIRoot)
        if (Transform* canvas = UIRoot->transform()->Find("Canvas")) UICanvas = Ref<Transform>(canvas);

    World& world = World::Current();
    world.DontDestroyOnLoad(gameObject());
    if (UIRoot) world.DontDestroyOnLoad(UIRoot.Get());
    // Has to follow the lookups above, because managers can receive the canvas while they are
    // being made; it is null here when none was found.
    m_isHubHost = Globals::Instance().Init(this, UICanvas.Get(), gameObject());
}

void Main::Update() {
    if (m_isHubHost) Globals::Instance().Update(Time::deltaTime());
}

void Main::OnDestroy() {
    if (m_isHubHost) Globals::Instance().Depose();
}

}  // namespace td
