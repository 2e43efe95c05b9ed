#include "engine/physics/character_controller.h"

#include "engine/core/field_codecs.h"
#include "engine/physics/bullet_world.h"

namespace td {

CollisionFlags CharacterController::Move(const glm::vec3& delta) {
    PhysicsWorld* world = physicsWorld();
    return world ? world->Move(this, delta) : CollisionFlags::None;
}

void CharacterController::OnDisable() {
    Super::OnDisable();
    m_grounded = false;
    m_flags = CollisionFlags::None;
    m_velocity = glm::vec3(0);
}

CharacterController::~CharacterController() {
    // Leave while this is still a whole mover (the base destructor would see only a Collider).
    Leave();
}

}  // namespace td
