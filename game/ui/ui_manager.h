// UIManager: the view manager, registered with the hub under "UIManager". At Init it takes every
// direct child of the UI canvas that carries a ViewBase, in child order, under its object's name
// (a second child of the same name is left out, logged); nothing is made or destroyed when a
// view opens or closes.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "game/frame/manager_base.h"
#include "game/ui/view_base.h"

namespace td {

class UIManager : public ManagerBase {
  public:
    explicit UIManager(Transform* canvas);

    void Init() override;
    // Activates the view and calls its ShowView(data); nullptr (and nothing else) for a name
    // that is not registered.
    ViewBase* ShowView(const std::string& name, std::shared_ptr<ViewDataBase> data = nullptr);
    template <class T>
    T* ShowView(const std::string& name, std::shared_ptr<ViewDataBase> data = nullptr) {
        return dynamic_cast<T*>(ShowView(name, std::move(data)));
    }
    // Runs the view's hide hook; nothing for a name that is not registered.
    void CloseView(const std::string& name);
    // The first active camera in the canvas's subtree (the canvas included), cached.
    Camera* UIcamere();
    void Depose() override {}

    ViewBase* Find(const std::string& name) const;
    // Registered views that are open: active, and not shrunk to nothing (the shop closes by
    // scaling its view to zero).
    std::vector<std::string> OpenViews() const;
    const std::vector<std::pair<std::string, Ref<ViewBase>>>& views() const { return m_viewbase; }

  private:
    Ref<Transform> m_canvas;
    std::vector<std::pair<std::string, Ref<ViewBase>>> m_viewbase;
    Ref<Camera> m_uicamere;
};

}  // namespace td
