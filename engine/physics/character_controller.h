// CharacterController: the collision-aware mover of the runner. It is an upright capsule
// (`height` tall, `radius` wide, offset by `center`; scaled by the transform) that moves only when
// told to: Move(delta) sweeps it through the world, sliding along solid colliders, climbing
// ledges up to `stepOffset` and staying on the ground. It is not pushed by bodies; dynamic
// bodies are pushed out of its way.
//
// Contacts: triggers the capsule passes through or stands in report OnTriggerEnter to both
// objects; solids it runs into report OnCollisionEnter to both (at the next physics step, like
// every contact). A disabled mover neither moves nor touches anything.
#pragma once
#include <glm/vec3.hpp>

#include "engine/physics/collider.h"

namespace td {

enum class CollisionFlags : int { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return CollisionFlags(int(a) | int(b));
}
constexpr bool HasFlag(CollisionFlags set, CollisionFlags flag) {
    return (int(set) & int(flag)) != 0;
}

class CharacterController : public Collider {
    TD_COMPONENT(CharacterController, Collider)
  public:
    float height = 2;
    float radius = 0.5f;
    glm::vec3 center{0};
    float slopeLimit = 45;    // degrees; steeper surfaces are walls
    float stepOffset = 0.3f;  // ledges up to this height are climbed while walking on the ground
    float skinWidth = 0.08f;  // the gap kept to surfaces, so that sliding never starts inside them

    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("height", &CharacterController::height)("radius", &CharacterController::radius)(
            "center", &CharacterController::center)("slopeLimit", &CharacterController::slopeLimit)(
            "stepOffset", &CharacterController::stepOffset)("skinWidth", &CharacterController::skinWidth);
    }

    // Moves by delta (world units), returns where the capsule was blocked. Does nothing while the
    // mover takes no part (disabled, inactive object).
    CollisionFlags Move(const glm::vec3& delta);
    // Touched ground on the last Move.
    bool isGrounded() const { return m_grounded; }
    CollisionFlags collisionFlags() const { return m_flags; }
    // The distance covered by the last Move divided by that frame's time.
    glm::vec3 velocity() const { return m_velocity; }

    void OnDisable() override;
    ~CharacterController() override;

  private:
    friend class PhysicsWorld;
    friend struct MoverSweep;
    bool m_grounded = false;
    CollisionFlags m_flags = CollisionFlags::None;
    glm::vec3 m_velocity{0};
};

}  // namespace td
