/*
 * Answers a component's questions through its GameObject and passes enable changes and coroutines
 * on to the World. While no object is attached, the lookups give null, an empty name or false.
 */
#include "engine/core/component.h"

#include "engine/core/gameobject.h"
#include "engine/core/task.h"
#include "engine/core/world.h"

namespace td {

Component::~Component() = default;

Transform* Component::transform() const { return m_gameObject ? m_gameObject->transform() : nullptr; }

const std::string& Component::name() const {
    // Static, because the function returns a reference that must outlive the call.
    static const std::string none;
    return m_gameObject ? m_gameObject->name() : none;
}

bool Component::CompareTag(const std::string& tag) const { return m_gameObject && m_gameObject->CompareTag(tag); }

bool Component::isActiveAndEnabled() const {
    return m_enabled && m_gameObject && m_gameObject->inScene() && m_gameObject->activeInHierarchy();
}

// The flag is stored in any case, but a hook call goes out only on a real change, with a current
// world and an object that is in the scene and active.
void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    World* w = World::CurrentOrNull();
    if (!w || !m_gameObject || !m_gameObject->inScene() || !m_gameObject->activeInHierarchy()) return;
    if (enabled) w->CallEnable(this);
    else w->CallDisable(this);
}

std::string Component::Describe() const {
    return std::string(TypeName()) + " on '" + (m_gameObject ? m_gameObject->name() : std::string("?")) + "'";
}

TaskHandle Component::StartCoroutine(Task task) { return World::Current().tasks().Start(this, std::move(task)); }

void Component::StopCoroutine(const TaskHandle& handle) {
    if (World* w = World::CurrentOrNull()) w->tasks().Stop(handle.id());
}

void Component::StopAllCoroutines() {
    if (World* w = World::CurrentOrNull()) w->tasks().StopAllFor(Handle());
}

}  // namespace td
