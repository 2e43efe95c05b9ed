// PhysicsSystem: the physics module's plug into the frame loop. It is created on first use of a
// physics component (World::OwnSystem) and lives as long as its world. At frame step 3 it
//  1. reads what gameplay changed: transforms moved by hand (teleports), collider sizes, scales,
//     layers, body settings, forces;
//  2. steps the Bullet world by the frame time, in equal steps of at most 1/30 s (one step at
//     60 frames per second), so the same frame times give the same results;
//  3. writes the poses of dynamic bodies back to their transforms;
//  4. calls OnTriggerEnter / OnCollisionEnter on every component of both objects of each pair
//     that started touching, outside Bullet, in a fixed order, so handlers may create,
//     deactivate or destroy objects.
#pragma once
#include <glm/vec3.hpp>
#include <memory>

#include "engine/core/world.h"

namespace td {

class PhysicsWorld;

class PhysicsSystem : public WorldSystem {
  public:
    explicit PhysicsSystem(World& world);
    ~PhysicsSystem() override;
    // The system of the current world, created if needed.
    static PhysicsSystem& Current();

    void Physics(float dt) override;

    void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;
    glm::vec3 gravity() const;
    void SetGravity(const glm::vec3& gravity);

    // Module plumbing: the Bullet side.
    PhysicsWorld& world() { return *m_world; }

  private:
    std::unique_ptr<PhysicsWorld> m_world;
};

}  // namespace td
