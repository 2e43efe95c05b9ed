/*
 * Keeps only a weak link from a unit to its list, taken from the list's own shared ownership, so
 * restore() hands nothing back once that list is gone.
 */
#include "game/frame/pooled_behavior_unit.h"

#include "engine/core/log.h"

namespace td {

void Pooled_BehaviorUnit::setParentList(Pool_UnitListBase* parentList) {
    m_parentList.reset();
    if (!parentList) return;
    std::shared_ptr<Pool_UnitListBase> owned = parentList->weak_from_this().lock();
    m_parentList = std::dynamic_pointer_cast<Pool_UnitList<Pooled_BehaviorUnit>>(owned);
}

void Pooled_BehaviorUnit::restore() {
    LogError("???");
    if (auto list = m_parentList.lock()) {
        LogError("???");
        list->restoreUnit(this);
    }
}

}  // namespace td
