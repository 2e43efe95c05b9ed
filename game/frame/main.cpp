#include "game/frame/main.h"

#include "engine/core/field_codecs.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/frame/globals.h"
#include "game/ui/ui_root.h"

namespace td {

TD_REGISTER_COMPONENT(Main);

void Main::Awake() {
    if (!UIRoot)
        if (::td::UIRoot* root = ::td::UIRoot::Existing()) UIRoot = Ref<GameObject>(root->gameObject());
    if (!UICanvas && UIRoot)
        if (Transform* canvas = UIRoot->transform()->Find("Canvas")) UICanvas = Ref<Transform>(canvas);

    World& world = World::Current();
    world.DontDestroyOnLoad(gameObject());
    if (UIRoot) world.DontDestroyOnLoad(UIRoot.Get());
    m_isHubHost = Globals::Instance().Init(this, UICanvas.Get(), gameObject());
}

void Main::Update() {
    if (m_isHubHost) Globals::Instance().Update(Time::deltaTime());
}

void Main::OnDestroy() {
    if (m_isHubHost) Globals::Instance().Depose();
}

}  // namespace td
