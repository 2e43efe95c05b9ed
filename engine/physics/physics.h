// Physics: the game's settings of the current world's physics: gravity and the layer collision
// matrix (layers 0-31; by default every layer meets every layer). Colliders on two layers that
// ignore each other neither push each other nor report contacts; a change ends their current
// contacts silently.
#pragma once
#include <glm/vec3.hpp>

namespace td {

class Physics {
  public:
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);
    // (0, -9.81, 0) unless the game sets it.
    static glm::vec3 gravity();
    static void SetGravity(const glm::vec3& gravity);
};

}  // namespace td
