// MainView: the skin shop. ContentObj's direct children are the nine cells, a cell's index being
// its skin id; each has an "icon" image, a "check" mark and a button on itself. Obtained skins
// show their icon ("Bundles/Image/<id>") and can be chosen; the chosen one carries the check
// mark, is saved as the progress record's curPreId and is put on the player (SetBodyMaterials).
// Locked cells keep the look they have in the layout and take no press.
//
// The shop is open while its object is at scale one and closed at zero scale; the object stays
// active all the time and opens itself on OpenShopEvent, re-reading the stored skin progress and
// the chosen skin every time.
#pragma once
#include <map>
#include <set>
#include <memory>

#include "engine/core/reflect.h"
#include "engine/core/ref.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "game/frame/msg_mng.h"
#include "game/ui/view_base.h"

namespace td {

struct ItemClass {
    Ref<ui::Image> icon;
    Ref<GameObject> checkObj;
    Ref<ui::Button> button;
    int IsOpen = 0;
    bool wired = false;
};

class MainView : public ViewBase {
    TD_COMPONENT(MainView, ViewBase)
  public:
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("ContentObj", &MainView::ContentObj)("m_closeBtn", &MainView::m_closeBtn);
    }
    static constexpr int SkinCount = 9;

    Ref<GameObject> ContentObj;
    Ref<ui::Button> m_closeBtn;
    std::map<int, ItemClass> m_buttonDic;
    std::shared_ptr<MainViewData> viewdata;
    int m_curIndex = 0;
    int selectBallIndex = 0;

    void Start() override;
    void ShowView(const std::shared_ptr<ViewDataBase>& data) override;
    void CloseView();
    void Refresh(Msg& msg);
    void Refresh();
    void GetData();
    void GetDateCurId();
    bool IsOpen() const;
    // For the state dump: open or not, and per cell whether it shows its skin and the check.
    Json State() const;
    // Choosing an obtained skin k.
    void Choose(int k);
    void OnDestroy() override {}

  private:
    void ReadCells();
    bool m_cellsRead = false;
    std::set<int> m_missingIcons;  // each logged once
};

}  // namespace td
