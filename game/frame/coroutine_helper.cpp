/*
 * Forwards task calls to a host component it does not own, looking the host up again on each call
 * because it may have been destroyed meanwhile.
 */
#include "game/frame/coroutine_helper.h"

#include "engine/core/log.h"

namespace td {

CoroutineHelper::CoroutineHelper(Component* parentObj) : m_parentObj(parentObj) {}

TaskHandle CoroutineHelper::StartCoroutine(Task routine) {
    Component* host = m_parentObj.Get();
    // A host can still be reachable while it is being destroyed, so both cases are refused.
    if (!host || host->IsDestroying()) {
        LogError("CoroutineHelper: the host component is gone; the task is not started");
        return {};
    }
    return host->StartCoroutine(std::move(routine));
}

void CoroutineHelper::StopCoroutine(const TaskHandle& routine) {
    if (!routine.Running()) return;
    if (Component* host = m_parentObj.Get()) host->StopCoroutine(routine);
}

void CoroutineHelper::StopAllCoroutine() {
    if (Component* host = m_parentObj.Get()) host->StopAllCoroutines();
}

}  // namespace td
