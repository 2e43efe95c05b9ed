#include "engine/anim/animation_system.h"

#include <algorithm>

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/anim/tween.h"

namespace td {

AnimatorSystem& AnimatorSystem::Of(World& world) {
    if (auto* s = world.GetSystem<AnimatorSystem>()) return *s;
    TweenSystem::Of(world);  // tweens first: it creates this system right after itself
    return world.OwnSystem<AnimatorSystem>();
}

void AnimatorSystem::Register(Animator* animator) {
    m_animators.push_back(animator->Handle());
}
void AnimatorSystem::Register(Animation* player) {
    m_players.push_back(player->Handle());
}

// Advances the live entries that exist now (ones registered meanwhile wait for the next
// frame), then drops the handles of destroyed components.
template <class T>
void AnimatorSystem::AdvanceAll(std::vector<ObjectHandle>& list, float dt) {
    size_t n = list.size();
    bool dead = false;
    for (size_t i = 0; i < n; ++i) {
        auto* c = static_cast<T*>(HandleTable::Resolve(list[i]));
        if (!c) {
            dead = true;
            continue;
        }
        if (c->IsDestroying() || !c->isActiveAndEnabled()) continue;
        c->Advance(dt);
    }
    if (dead)
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](ObjectHandle h) { return HandleTable::Resolve(h) == nullptr; }),
                   list.end());
}

void AnimatorSystem::Animate(float dt) {
    AdvanceAll<Animator>(m_animators, dt);
    AdvanceAll<Animation>(m_players, dt);
}

}  // namespace td
