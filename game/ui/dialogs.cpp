/*
 * Default show and hide steps of the older dialogs and layers; the argument is stored before
 * activation, so code woken by it can read _param.
 */
#include "game/ui/dialogs.h"

#include "engine/core/gameobject.h"
#include "engine/core/log.h"

namespace td {

void BaseDlg::OnShow(std::any obj) {
    _param = std::move(obj);
    gameObject()->SetActive(true);
}

void BaseDlg::OnHide() { gameObject()->SetActive(false); }

void BaseDlg::Reset() { Log("ReSet"); }

void BaseLayer::OnShow(std::any obj) {
    _param = std::move(obj);
    gameObject()->SetActive(true);
}

void BaseLayer::OnHide(std::function<void()> callback) {
    gameObject()->SetActive(false);
    if (callback) callback();
}

}  // namespace td
