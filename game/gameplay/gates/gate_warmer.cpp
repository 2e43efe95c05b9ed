#include "game/gameplay/gates/gate_warmer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/gameobject.h"
#include "engine/core/transform.h"

namespace td {

namespace {
void Collect(const GameObject* go, std::vector<ObjectHandle>& out) {
    out.push_back(go->Handle());
    for (const auto& ch : go->children()) Collect(ch.get(), out);
}
}  // namespace

void GateWarmer::Attach(const std::vector<GameObject*>& gates) {
    Clear();
    for (GameObject* go : gates) {
        if (!go) continue;
        Gate g;
        const glm::vec3 at = go->transform()->position();
        g.x = at.x;
        g.z = at.z;
        Collect(go, g.objects);
        m_gates.push_back(std::move(g));
    }
    std::stable_sort(m_gates.begin(), m_gates.end(), [](const Gate& a, const Gate& b) { return a.z < b.z; });
}

void GateWarmer::Clear() {
    m_gates.clear();
    m_first = 0;
    m_haveZ = false;
}

void GateWarmer::Tick(float playerX, float playerZ) {
    const float step = m_haveZ ? playerZ - m_lastZ : 0.f;
    m_lastZ = playerZ;
    m_haveZ = true;
    // Only a number running forward reaches gates; one standing or set back warms nothing.
    if (step <= 0) return;
    const float reach = step * kLeadFrames;
    // Gates the number has left behind (by more than it runs in the lead) are done with.
    while (m_first < m_gates.size() && m_gates[m_first].z < playerZ - reach) ++m_first;
    size_t budget = kObjectsPerFrame;
    while (budget > 0) {
        // The gate in reach nearest the number's lane first: a row holds two or three, and the
        // number runs through one of them.
        Gate* pick = nullptr;
        for (size_t i = m_first; i < m_gates.size() && m_gates[i].z - playerZ <= reach; ++i) {
            Gate& g = m_gates[i];
            if (g.next == g.objects.size()) continue;
            if (!pick || std::fabs(g.x - playerX) < std::fabs(pick->x - playerX)) pick = &g;
        }
        if (!pick) return;
        // A gate already taken (or an object of it gone) resolves to nothing and is skipped.
        for (; budget > 0 && pick->next < pick->objects.size(); ++pick->next) {
            auto* go = static_cast<GameObject*>(HandleTable::Resolve(pick->objects[pick->next]));
            if (!go) continue;
            go->PrefetchSelf();
            --budget;
        }
    }
}

}  // namespace td
