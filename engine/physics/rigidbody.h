// Rigidbody: makes the solid BoxColliders of its own object one simulated body. A dynamic body
// falls, is pushed and writes its pose back to the transform after every physics step; a
// kinematic one follows its transform and pushes dynamic bodies out of its way. Moving the
// transform of a dynamic body by hand teleports it (its velocity is kept).
//
// Forces, torques and velocity changes are gathered and applied at the next physics step, over
// that step's frame time. Velocities are in world units per second, angular ones in radians per
// second, in world axes. Constraints freeze world axes.
#pragma once
#include <glm/vec3.hpp>

#include "engine/core/component.h"

namespace td {

class PhysicsWorld;
struct ObjectEntry;

enum class ForceMode {
    Force,           // mass-dependent, applied over the step: dv = F / m * dt
    Impulse,         // mass-dependent, at once: dv = J / m
    VelocityChange,  // dv = v, whatever the mass
    Acceleration,    // dv = a * dt, whatever the mass
};

// Bit flags; scene and template files write them as the integer sum.
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 1,
    FreezePositionY = 2,
    FreezePositionZ = 4,
    FreezeRotationX = 8,
    FreezeRotationY = 16,
    FreezeRotationZ = 32,
    FreezePosition = 1 | 2 | 4,
    FreezeRotation = 8 | 16 | 32,
    FreezeAll = 63,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return RigidbodyConstraints(int(a) | int(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return RigidbodyConstraints(int(a) & int(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
    return RigidbodyConstraints(~int(a) & 63);
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (int(set) & int(flag)) != 0;
}

class Rigidbody : public Component {
    TD_COMPONENT(Rigidbody, Component)
  public:
    float mass = 1;  // kept above a small minimum
    float drag = 0;  // linear damping per second
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;

    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("mass", &Rigidbody::mass)("drag", &Rigidbody::drag)("angularDrag", &Rigidbody::angularDrag)(
            "useGravity", &Rigidbody::useGravity)("isKinematic", &Rigidbody::isKinematic)(
            "constraints", &Rigidbody::constraints);
    }

    glm::vec3 velocity() const;
    void SetVelocity(const glm::vec3& v);
    glm::vec3 angularVelocity() const;
    void SetAngularVelocity(const glm::vec3& w);
    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
    // A resting body may fall asleep; touching it by any of the calls above wakes it.
    bool IsSleeping() const;
    void WakeUp();

    void OnEnable() override;
    void OnDisable() override;
    ~Rigidbody() override;

  private:
    friend class PhysicsWorld;
    PhysicsWorld* m_world = nullptr;
    ObjectEntry* m_entry = nullptr;
    // The velocities while no simulated body exists (before the first step, or kept while the
    // body is rebuilt after a collider joined or left it).
    glm::vec3 m_velocity{0};
    glm::vec3 m_angularVelocity{0};
    // Gathered since the last step, by mode.
    glm::vec3 m_force{0}, m_impulse{0}, m_velocityChange{0}, m_acceleration{0};
    glm::vec3 m_torque{0}, m_torqueImpulse{0}, m_angularVelocityChange{0}, m_angularAcceleration{0};
    bool m_wakeUp = false;
    bool m_pending = false;  // any of the above is set
};

}  // namespace td
