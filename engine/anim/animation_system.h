// AnimatorSystem: advances every active and enabled Animator and Animation of a world at
// frame step 6, in the order they woke up. It runs right after the world's TweenSystem (both
// are created together), so a tween and an animator writing the same property leave the
// animator's value.
//
// Animators are walked from a list of the live ones (OnEnable has run, OnDisable has not),
// kept in waking order by their OnEnable and OnDisable, so the pooled figures that wait
// inactive cost nothing per frame. An animator that comes alive during the walk, later in the
// order than the one advancing, is still advanced this frame (as a walk over all of them
// would); one that woke up during the walk waits for the next frame.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/world.h"

namespace td {

class Animator;
class Animation;

class AnimatorSystem : public WorldSystem {
  public:
    explicit AnimatorSystem(World&) {}
    ~AnimatorSystem() override;
    // The world's system (created with the tween system on first use).
    static AnimatorSystem& Of(World& world);

    void Register(Animator* animator);
    void Register(Animation* player);
    void Animate(float dt) override;

    // From the animator's OnEnable (true) and OnDisable (false).
    void SetLive(Animator* animator, bool live);

  private:
    struct Entry {
        ObjectHandle handle;
        uint64_t order;  // waking order
    };
    template <class T>
    static void AdvanceAll(std::vector<ObjectHandle>& list, float dt);
    void AdvanceAnimators(float dt);
    void MergeJoined();
    void DropStale();
    void DropDeadRegistrations();

    std::vector<ObjectHandle> m_animators;  // every one registered (to let go of them at the end)
    size_t m_registeredAtSweep = 0;
    std::vector<Entry> m_live;    // by waking order; may hold ones gone stale since
    std::vector<Entry> m_joined;  // came alive since the last merge, in no order
    uint64_t m_nextOrder = 0;
    unsigned m_joins = 0;  // bumped by every entry added to m_joined
    bool m_stale = false;  // m_live may hold dead or disabled animators
    std::vector<ObjectHandle> m_players;
};

}  // namespace td
