/*
 * Bridges a component to its simulated body, which may not exist at a given moment. Velocity reads
 * prefer the live body and fall back to the stored members, while the velocity setters write the
 * member first and then the world, if attached. Forces and torques never touch the body here: they
 * add up in one sum per mode and raise m_pending.
 */
#include "engine/physics/rigidbody.h"

#include "engine/core/field_codecs.h"
#include "engine/physics/bullet_world.h"
#include "engine/physics/physics_system.h"

namespace td {

void Rigidbody::OnEnable() {
    PhysicsSystem::Current().world().Attach(this);
}

void Rigidbody::OnDisable() {
    if (m_world) m_world->Detach(this);
}

Rigidbody::~Rigidbody() {
    // Covers destruction while still attached, so the world does not keep a pointer to a dead
    // component.
    if (m_world) m_world->Detach(this);
}

glm::vec3 Rigidbody::velocity() const {
    if (btRigidBody* b = m_world ? m_world->DynamicBodyOf(this) : nullptr)
        return ToGlm(b->getLinearVelocity());
    return m_velocity;
}

glm::vec3 Rigidbody::angularVelocity() const {
    if (btRigidBody* b = m_world ? m_world->DynamicBodyOf(this) : nullptr)
        return ToGlm(b->getAngularVelocity());
    return m_angularVelocity;
}

void Rigidbody::SetVelocity(const glm::vec3& v) {
    m_velocity = v;
    // The last argument selects the kind of velocity: false for linear, true for angular.
    if (m_world) m_world->SetBodyVelocity(this, v, false);
}

void Rigidbody::SetAngularVelocity(const glm::vec3& w) {
    m_angularVelocity = w;
    if (m_world) m_world->SetBodyVelocity(this, w, true);
}

void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
    m_pending = true;
    switch (mode) {
        case ForceMode::Force:
            // Calls accumulate: forces of 1 and 2 along X leave 3 in m_force.
            m_force += force;
            break;
        case ForceMode::Impulse:
            m_impulse += force;
            break;
        case ForceMode::VelocityChange:
            m_velocityChange += force;
            break;
        case ForceMode::Acceleration:
            m_acceleration += force;
            break;
    }
}

void Rigidbody::AddTorque(const glm::vec3& torque, ForceMode mode) {
    m_pending = true;
    switch (mode) {
        case ForceMode::Force:
            m_torque += torque;
            break;
        case ForceMode::Impulse:
            m_torqueImpulse += torque;
            break;
        case ForceMode::VelocityChange:
            m_angularVelocityChange += torque;
            break;
        case ForceMode::Acceleration:
            m_angularAcceleration += torque;
            break;
    }
}

bool Rigidbody::IsSleeping() const {
    btRigidBody* b = m_world ? m_world->DynamicBodyOf(this) : nullptr;
    // With no dynamic body this is false, so an unattached component counts as awake.
    return b && !b->isActive();
}

void Rigidbody::WakeUp() {
    if (btRigidBody* b = m_world ? m_world->DynamicBodyOf(this) : nullptr)
        b->activate(true);
    else
        m_wakeUp = m_pending = true;
}

}  // namespace td
