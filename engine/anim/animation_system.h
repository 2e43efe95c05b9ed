// AnimatorSystem: advances every active and enabled Animator and Animation of a world at
// frame step 6, in the order they woke up. It runs right after the world's TweenSystem (both
// are created together), so a tween and an animator writing the same property leave the
// animator's value.
#pragma once
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/world.h"

namespace td {

class Animator;
class Animation;

class AnimatorSystem : public WorldSystem {
  public:
    explicit AnimatorSystem(World&) {}
    // The world's system (created with the tween system on first use).
    static AnimatorSystem& Of(World& world);

    void Register(Animator* animator);
    void Register(Animation* player);
    void Animate(float dt) override;

  private:
    template <class T>
    static void AdvanceAll(std::vector<ObjectHandle>& list, float dt);
    std::vector<ObjectHandle> m_animators;
    std::vector<ObjectHandle> m_players;
};

}  // namespace td
