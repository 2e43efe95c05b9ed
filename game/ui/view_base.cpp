/*
 * Supplies the default hide hook, which deactivates the view's own object.
 */
#include "game/ui/view_base.h"

#include "engine/core/gameobject.h"

namespace td {

void ViewBase::OnDisable() {
    if (GameObject* go = gameObject()) go->SetActive(false);
}

}  // namespace td
