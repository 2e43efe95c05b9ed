/*
 * Carries the static Physics settings to the current world's PhysicsSystem, which hands them to
 * the PhysicsWorld it owns. Settings therefore belong to one world, and even reading one creates
 * the system if needed.
 */
#include "engine/physics/physics_system.h"

#include "engine/physics/bullet_world.h"
#include "engine/physics/physics.h"

namespace td {

PhysicsSystem::PhysicsSystem(World&) : m_world(std::make_unique<PhysicsWorld>()) {}

// Defaulted here because the header only forward-declares PhysicsWorld, and unique_ptr needs the
// complete type to delete it.
PhysicsSystem::~PhysicsSystem() = default;

PhysicsSystem& PhysicsSystem::Current() {
    return World::Current().OwnSystem<PhysicsSystem>();
}

void PhysicsSystem::Physics(float dt) {
    // With dt at 0 or below, edits are still synced but nothing moves and no contact begins.
    m_world->Step(dt);
}

void PhysicsSystem::IgnoreLayerCollision(int a, int b, bool ignore) {
    m_world->IgnoreLayerCollision(a, b, ignore);
}

bool PhysicsSystem::GetIgnoreLayerCollision(int a, int b) const {
    // Layer 32, say, reads as not ignored, without the error the setter logs.
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return !m_world->LayersCollide(a, b);
}

glm::vec3 PhysicsSystem::gravity() const {
    return m_world->gravity();
}

void PhysicsSystem::SetGravity(const glm::vec3& g) {
    m_world->SetGravity(g);
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    PhysicsSystem::Current().IgnoreLayerCollision(a, b, ignore);
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    return PhysicsSystem::Current().GetIgnoreLayerCollision(a, b);
}

glm::vec3 Physics::gravity() {
    return PhysicsSystem::Current().gravity();
}

void Physics::SetGravity(const glm::vec3& g) {
    PhysicsSystem::Current().SetGravity(g);
}

}  // namespace td
