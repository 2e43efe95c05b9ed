// Bases of dialogs and layers, and the press-event sink OnButtonPressed. The game's screens are
// views (view_base.h); these stay for panels built the older way.
#pragma once
#include <any>
#include <functional>

#include "engine/core/component.h"
#include "engine/ui/selectable.h"

namespace td {

enum class DlgId : int { NoneDlg = 0, ExitDlg = 1, RankDlg = 2, NoticeDlg = 3 };
enum class LayerId : int { NoneLayer = 0, SplashLayer = 1, MainLayer = 2, GameLayer = 3 };

class BaseDlg : public Component {
    TD_COMPONENT(BaseDlg, Component)
  public:
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("id", &BaseDlg::id);
    }
    DlgId id = DlgId::NoneDlg;
    std::any _param;

    virtual void OnShow(std::any obj);
    virtual void OnHide();
    virtual void Reset();
};

class BaseLayer : public Component {
    TD_COMPONENT(BaseLayer, Component)
  public:
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("id", &BaseLayer::id);
    }
    LayerId id = LayerId::NoneLayer;
    std::any _param;

    virtual void OnShow(std::any obj);
    virtual void OnHide(std::function<void()> callback);
    virtual void Reset() {}
};

// Hears the pointer-down, pointer-up and pointer-exit events of the control it sits on, and
// does nothing with them.
class OnButtonPressed : public Component, public ui::PointerHandler {
    TD_COMPONENT(OnButtonPressed, Component)
  public:
    void OnPointerDown() override {}
    void OnPointerUp() override {}
    void OnPointerExit() override {}
};

}  // namespace td
