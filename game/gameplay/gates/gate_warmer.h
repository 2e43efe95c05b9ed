// GateWarmer: brings the gates the number is about to run through into the cache, a few objects
// a frame, over the frames before it reaches them. A gate is built with the road and then sits
// untouched until the number arrives, and the frame it is passed reads and tears down its whole
// tree at once (some sixty objects and their components): that frame waited on memory far more
// than it worked. Warming only asks the memory system for lines (GameObject::PrefetchSelf);
// nothing is changed, so what the game does and when is the same with or without it.
#pragma once
#include <cstddef>
#include <vector>

#include "engine/core/handle.h"

namespace td {

class GameObject;

class GateWarmer {
  public:
    // A gate starts being warmed when the number is this many frames of its run away.
    static constexpr float kLeadFrames = 32;
    // Objects warmed a frame, over all the gates in reach.
    static constexpr size_t kObjectsPerFrame = 12;

    // A new road: where each gate stands and which objects its tree holds are noted now.
    void Attach(const std::vector<GameObject*>& gates);
    void Clear();
    // Every frame after the number moved: where it stands across (x) and along (z) the road.
    void Tick(float playerX, float playerZ);

    size_t gateCount() const { return m_gates.size(); }
    // How many of a gate's objects were warmed so far, and how many it has (tests).
    size_t WarmedOf(size_t gate) const { return gate < m_gates.size() ? m_gates[gate].next : 0; }
    size_t ObjectsOf(size_t gate) const { return gate < m_gates.size() ? m_gates[gate].objects.size() : 0; }

  private:
    struct Gate {
        float x = 0, z = 0;
        std::vector<ObjectHandle> objects;  // the gate first, then its tree depth-first
        size_t next = 0;                    // objects warmed so far
    };

    std::vector<Gate> m_gates;  // nearest first
    size_t m_first = 0;         // the gates before it are behind the number
    float m_lastZ = 0;
    bool m_haveZ = false;
};

}  // namespace td
