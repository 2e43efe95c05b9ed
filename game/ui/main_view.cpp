/*
 * Fills the skin shop's cells from the stored progress and records the player's choice. Refresh is
 * the centre: it reads the cells once, opens the view, merges the stored states into m_buttonDic
 * and then dresses each obtained cell. A press on such a cell goes to Choose, which updates the
 * record, moves the check mark, saves and notifies the rest of the game. m_buttonDic is the shared
 * state and is keyed by skin id.
 */
#include "game/ui/main_view.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "game/data/skin_progress.h"
#include "game/data/user.h"
#include "game/frame/globals.h"

namespace td {

void MainView::ReadCells() {
    if (m_cellsRead) return;
    // Set before the checks, so a layout without ContentObj is reported once and not at every
    // Refresh.
    m_cellsRead = true;
    if (!ContentObj) {
        LogError("MainView: the layout gives the shop no ContentObj; the shop shows no skins");
        return;
    }
    Transform* content = ContentObj->transform();
    for (int i = 0; i < content->childCount(); ++i) {
        Transform* cell = content->GetChild(i);
        ItemClass item;
        if (Transform* icon = cell->Find("icon")) item.icon = Ref<ui::Image>(icon->gameObject()->GetComponent<ui::Image>());
        if (Transform* check = cell->Find("check")) item.checkObj = Ref<GameObject>(check->gameObject());
        item.button = Ref<ui::Button>(cell->gameObject()->GetComponent<ui::Button>());
        if (!item.icon || !item.checkObj || !item.button)
            LogError("MainView: cell " + std::to_string(i) + " lacks its icon, check mark or button");
        // A cell with parts missing is stored all the same, so code that uses an item has to test
        // icon, checkObj and button first.
        m_buttonDic[i] = item;
    }
    if (int(m_buttonDic.size()) < SkinCount)
        LogError("MainView: the shop has " + std::to_string(m_buttonDic.size()) + " cells for " +
                 std::to_string(SkinCount) + " skins");
}

void MainView::Start() {
    ReadCells();
    MsgMng::AddListener(MsgTypeEnum::OpenShopEvent, MsgHandler::Bind<static_cast<void (MainView::*)(Msg&)>(&MainView::Refresh)>(this));
}

void MainView::ShowView(const std::shared_ptr<ViewDataBase>& data) {
    viewdata = std::dynamic_pointer_cast<MainViewData>(data);
}

void MainView::CloseView() { transform()->SetLocalScale({0, 0, 0}); }

bool MainView::IsOpen() const {
    return gameObject()->activeInHierarchy() && transform()->localScale().x > 0;
}

void MainView::Refresh(Msg&) { Refresh(); }

Json MainView::State() const {
    Json cells = Json::array();
    for (const auto& [k, item] : m_buttonDic) {
        ui::Image* icon = item.icon.Get();
        cells.push_back({{"id", k},
                         {"icon", icon && icon->GetSprite() ? Json(icon->sprite) : Json(nullptr)},
                         {"check", item.checkObj && item.checkObj->activeSelf()}});
    }
    return {{"open", IsOpen()}, {"chosen", selectBallIndex}, {"cells", cells}};
}

void MainView::GetData() {
    m_curIndex = 0;
    for (const SkinState& s : SkinProgress::Read()) {
        auto it = m_buttonDic.find(s.id);
        if (it == m_buttonDic.end()) continue;  // no cell for it (logged when the cells were read)
        int state = s.state == 1 ? 1 : 0;
        // An opened cell stays open for the life of this view: once IsOpen is 1, a stored 0 no
        // longer closes it. Stored states other than 1 count as 0.
        it->second.IsOpen = it->second.IsOpen == 1 ? 1 : state;
    }
    GetDateCurId();
}

void MainView::GetDateCurId() {
    // Without a User the previous selectBallIndex is kept.
    if (User* u = User::Instance()) selectBallIndex = u->Data().curPreId;
}

void MainView::Refresh() {
    // Has to come before GetData, which skips ids that have no entry in m_buttonDic. It does
    // nothing if Start has already read the cells.
    ReadCells();
    transform()->SetLocalScale({1, 1, 1});
    GetData();
    GetDateCurId();
    for (auto& [k, item] : m_buttonDic) {
        if (item.IsOpen == 0) continue;
        if (ui::Image* icon = item.icon.Get()) {
            icon->SetSprite("Bundles/Image/" + std::to_string(k));
            if (icon->GetSprite()) icon->SetNativeSize();
            else if (m_missingIcons.insert(k).second)
                LogError("MainView: no icon Bundles/Image/" + std::to_string(k));
            icon->transform()->SetLocalScale({0.9f, 0.9f, 0.9f});
        }
        // An obtained skin drops the padlock the layout gives every cell.
        if (Transform* lock = item.button ? item.button->transform()->Find("lock") : nullptr)
            lock->gameObject()->SetActive(false);
        if (item.checkObj) item.checkObj->SetActive(k == selectBallIndex);
        // Refresh runs at every opening, so the flag keeps a button to one listener; without it a
        // single press would run Choose several times.
        if (!item.wired && item.button) {
            item.wired = true;
            int id = k;
            item.button->AddListener([this, id] { Choose(id); });
        }
    }
}

// The old check mark is found through curPreId, so it is cleared before that field is overwritten.
// Going from 2 to 5 turns cell 2's mark off, stores 5 and turns cell 5's mark on. The message goes
// last, when the record already holds the new id. Choosing the current skin again ends with its
// mark on.
void MainView::Choose(int k) {
    User* u = User::Instance();
    if (!u) return;
    auto cur = m_buttonDic.find(u->Data().curPreId);
    if (cur != m_buttonDic.end() && cur->second.checkObj) cur->second.checkObj->SetActive(false);
    u->Data().curPreId = k;
    selectBallIndex = k;
    auto it = m_buttonDic.find(k);
    if (it != m_buttonDic.end() && it->second.checkObj) it->second.checkObj->SetActive(true);
    u->save();
    MsgMng::Dispatch(MsgTypeEnum::SetBodyMaterials);
}

}  // namespace td
