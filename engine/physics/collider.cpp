/*
 * Enabling a collider attaches it to the current physics world; disabling and destruction both
 * detach it through Leave.
 */
#include "engine/physics/collider.h"

#include "engine/physics/bullet_world.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"

namespace td {

Rigidbody* Collider::attachedRigidbody() const {
    if (!m_entry || m_character) return nullptr;
    return m_entry->rigidbody;
}

void Collider::OnEnable() {
    PhysicsSystem::Current().world().Attach(this);
}

void Collider::OnDisable() {
    Leave();
}

Collider::~Collider() {
    Leave();
}

// Goes through the stored m_world, not PhysicsSystem::Current(), so destroying a collider that was
// never enabled finds null and does nothing.
void Collider::Leave() {
    if (m_world) m_world->Detach(this);
}

}  // namespace td
