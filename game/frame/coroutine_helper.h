// CoroutineHelper: starts and stops staged tasks on the hub's host component (Main), so that
// objects which are not components (the bus, the configuration manager) can run them. The tasks
// resume in later frames on the main thread and stop with the host.
#pragma once
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/task.h"

namespace td {

class CoroutineHelper {
  public:
    explicit CoroutineHelper(Component* parentObj);

    // Starts routine on the host; it runs at once up to its first wait. With the host gone the
    // routine is dropped (logged) and the handle reads as not running.
    TaskHandle StartCoroutine(Task routine);
    // Stops the task with that handle; a handle that runs nothing is ignored.
    void StopCoroutine(const TaskHandle& routine);
    // Stops every task running on the host, including the host's own.
    void StopAllCoroutine();

    Component* parentObj() const { return m_parentObj.Get(); }

  private:
    Ref<Component> m_parentObj;
};

}  // namespace td
