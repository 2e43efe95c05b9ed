// Collider: the base of everything that takes part in physics contacts (BoxCollider and the
// CharacterController). A collider takes part while its object is active in the scene and the
// collider is enabled; it joins the physics world on OnEnable and leaves it, with every contact
// it had ending silently, on OnDisable or destruction.
//
// A collider is moved by the Rigidbody or CharacterController on its own object; without one it
// is static and simply follows its transform when gameplay moves it.
#pragma once
#include <cstdint>

#include "engine/core/component.h"

namespace td {

class PhysicsWorld;
class Rigidbody;
struct ObjectEntry;

class Collider : public Component {
    TD_COMPONENT(Collider, Component)
  public:
    // A trigger reports OnTriggerEnter and never pushes or blocks anything.
    bool isTrigger = false;

    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("isTrigger", &Collider::isTrigger);
    }

    // The Rigidbody that moves this collider, or null (static colliders, movers, or while the
    // collider takes no part).
    Rigidbody* attachedRigidbody() const;
    // True between OnEnable and OnDisable: the collider is in the physics world.
    bool takesPart() const { return m_serial != 0; }

    void OnEnable() override;
    void OnDisable() override;
    ~Collider() override;

  protected:
    // Leaves the physics world (no-op when not in it).
    void Leave();
    PhysicsWorld* physicsWorld() const { return m_world; }

  private:
    friend class PhysicsWorld;
    PhysicsWorld* m_world = nullptr;
    ObjectEntry* m_entry = nullptr;
    // Fresh on every OnEnable, so a contact recorded before a collider left the world never
    // matches the collider after it came back.
    uint32_t m_serial = 0;
    // A CharacterController (its capsule is moved by its own sweeps, never by a Rigidbody);
    // known from when it joined, as contacts ask on every report.
    bool m_character = false;
};

}  // namespace td
