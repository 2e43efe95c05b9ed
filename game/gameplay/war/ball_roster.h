// BallRoster: this frame's picture of one side's figures, the children of the side's parent in
// child order: where each one stands and whether it can be targeted (it exists and is active).
// Every fighting figure looks for its nearest enemy every frame; reading flat arrays here instead
// of walking the enemy objects keeps a 300 against 280 fight cheap.
//
// The picture is exact while figures update: it is refreshed on its first use in a frame and
// whenever a figure is enabled or disabled (Touch), and a figure that moves itself updates its own
// entry (Moved). Nothing else moves a fighting figure between the physics step and the figures'
// updates. Code that teleports figures and searches again within the same frame calls Touch.
//
// Pointers handed out are valid within one call only. Main thread only.
#pragma once
#include <cstdint>
#include <glm/vec3.hpp>
#include <unordered_map>
#include <vector>

#include "engine/core/ref.h"

namespace td {

class Ball;
class GameObject;

class BallRoster {
  public:
    // The roster of the figures under father, up to date; father must not be null.
    static BallRoster& Of(GameObject* father);
    // A figure was enabled or disabled: every roster refreshes before its next use.
    static void Touch();
    // A figure moved itself to pos: its entry follows when its side's roster is current.
    static void Moved(const Ball* ball, const glm::vec3& pos);
    // Forgets every roster (tests that run several worlds in one process).
    static void ResetForTests();

    int size() const { return int(m_balls.size()); }
    // The Ball of every child (null for a child without one), in child order.
    const std::vector<Ref<Ball>>& Balls() const { return m_refs; }
    Ball* BallAt(int index) const {
        return index >= 0 && index < size() ? m_refs[size_t(index)].Get() : nullptr;
    }
    // The nearest targetable figure among the first `count` entries that is closer to `from` than
    // maxDistance: its index, the first one on a tie; -1 when there is none.
    int Nearest(const glm::vec3& from, int count, float maxDistance) const;

  private:
    void Refresh(GameObject* father);
    void Rebuild(GameObject* father);

    ObjectHandle m_father;
    std::vector<ObjectHandle> m_children;
    std::vector<Ball*> m_balls;
    std::vector<Ref<Ball>> m_refs;
    std::unordered_map<const Ball*, int> m_slots;
    std::vector<float> m_x, m_y, m_z;         // world position; far away for an entry that cannot be targeted
    mutable std::vector<uint32_t> m_scratch;  // squared distances of the last search, as their bits
    uint64_t m_frame = ~uint64_t(0);
    uint64_t m_epoch = ~uint64_t(0);
};

}  // namespace td
