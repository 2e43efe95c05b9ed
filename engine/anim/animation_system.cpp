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

AnimatorSystem::~AnimatorSystem() {
    // Animators that outlive the system (none do in a world's teardown) stop calling it.
    for (ObjectHandle h : m_animators)
        if (auto* a = static_cast<Animator*>(HandleTable::Resolve(h))) {
            if (a->m_system == this) {
                a->m_system = nullptr;
                a->m_listed = false;
            }
        }
}

void AnimatorSystem::Register(Animator* animator) {
    animator->m_system = this;
    animator->m_order = m_nextOrder++;
    m_animators.push_back(animator->Handle());
    if (m_animators.size() >= 2 * m_registeredAtSweep + 64) DropDeadRegistrations();
}
void AnimatorSystem::Register(Animation* player) {
    m_players.push_back(player->Handle());
}

void AnimatorSystem::DropDeadRegistrations() {
    m_animators.erase(std::remove_if(m_animators.begin(), m_animators.end(),
                                     [](ObjectHandle h) { return HandleTable::Resolve(h) == nullptr; }),
                      m_animators.end());
    m_registeredAtSweep = m_animators.size();
}

void AnimatorSystem::SetLive(Animator* animator, bool live) {
    animator->m_live = live;
    if (!live) {
        m_stale = true;
    } else if (!animator->m_listed) {
        animator->m_listed = true;
        m_joined.push_back({animator->Handle(), animator->m_order});
        ++m_joins;
    }
}

void AnimatorSystem::MergeJoined() {
    if (m_joined.empty()) return;
    auto byOrder = [](const Entry& a, const Entry& b) { return a.order < b.order; };
    std::sort(m_joined.begin(), m_joined.end(), byOrder);
    const size_t mid = m_live.size();
    m_live.insert(m_live.end(), m_joined.begin(), m_joined.end());
    m_joined.clear();
    if (mid > 0 && m_live[mid].order < m_live[mid - 1].order)
        std::inplace_merge(m_live.begin(), m_live.begin() + long(mid), m_live.end(), byOrder);
}

void AnimatorSystem::DropStale() {
    MergeJoined();
    m_live.erase(std::remove_if(m_live.begin(), m_live.end(),
                                [](const Entry& e) {
                                    auto* a = static_cast<Animator*>(HandleTable::Resolve(e.handle));
                                    if (!a) return true;
                                    if (a->m_live) return false;
                                    a->m_listed = false;
                                    return true;
                                }),
                 m_live.end());
    m_stale = false;
}

// Advances the live animators that woke up before this walk began, checked as they come up.
void AnimatorSystem::AdvanceAnimators(float dt) {
    MergeJoined();
    const uint64_t limit = m_nextOrder;  // woken meanwhile: the next frame
    for (size_t i = 0; i < m_live.size();) {
        const Entry e = m_live[i];
        if (e.order >= limit) break;
        auto* a = static_cast<Animator*>(HandleTable::Resolve(e.handle));
        if (!a) {
            m_stale = true;
            ++i;
            continue;
        }
        // m_live stands for "active and enabled": the world calls OnEnable and OnDisable
        // exactly when that changes. One being destroyed at the end of the frame has stopped.
        if (!a->m_live || a->IsDestroying()) {
            ++i;
            continue;
        }
        const unsigned joins = m_joins;
        a->Advance(dt);
        if (m_joins == joins) {
            ++i;
            continue;
        }
        // Animators came alive meanwhile: take them in and go on after this one.
        MergeJoined();
        i = size_t(std::upper_bound(m_live.begin(), m_live.end(), e.order,
                                    [](uint64_t o, const Entry& x) { return o < x.order; }) -
                   m_live.begin());
    }
    if (m_stale) DropStale();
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
    AdvanceAnimators(dt);
    AdvanceAll<Animation>(m_players, dt);
}

}  // namespace td
