/*
 * Sets the opacity of a road's pieces from where the camera and the player's number stand. Attach
 * collects the pieces with the alpha each renderer has at that moment, and Tick then works out a
 * wanted share for each piece and moves towards it. Apply is the one place that writes to the
 * renderers. Attach has to come first for each new road; once the road is gone, Tick drops its
 * pieces.
 */
#include "game/gameplay/road/road_fade.h"

#include <algorithm>
#include <cmath>

#include "engine/core/gameobject.h"
#include "engine/core/transform.h"
#include "engine/render/mesh_renderer.h"
#include "game/gameplay/gates/npc_number.h"
#include "game/gameplay/road/the_road.h"

namespace td {

namespace {
constexpr float kRowTolerance = 0.6f;  // gates this close in z are one row
}

void RoadFade::Attach(TheRoad* road) {
    m_pieces.clear();
    m_road = Ref<TheRoad>(road);
    if (!road) return;
    auto add = [this](GameObject* go, bool gate) {
        if (!go) return;
        Piece p;
        p.obj = Ref<GameObject>(go);
        p.gate = gate;
        p.z = go->transform()->position().z;
        // The alpha read here counts as fully shown from now on, so the road must be attached
        // while its colours are still as built.
        for (MeshRenderer* r : go->GetComponentsInChildren<MeshRenderer>(true))
            p.tints.push_back({Ref<MeshRenderer>(r), r->color.a});
        m_pieces.push_back(std::move(p));
    };
    for (auto& ref : road->NumberList) {
        GameObject* go = ref.Get();
        if (!go) continue;
        if (go->GetComponent<NpcNumber>()) {
            add(go, true);
        } else if (go->name().rfind("Hammers", 0) == 0) {
            // A row of hammers is long: each one fades on its own.
            for (auto& child : go->children()) add(child.get(), false);
        } else {
            add(go, false);
        }
    }
    if (GameObject* finish = road->Finish.Get())
        for (auto& child : finish->children()) add(child.get(), false);
}

void RoadFade::Apply(Piece& p, float share) {
    // An unchanged share costs no writes. The exact comparison works because Tick snaps to the
    // target within 0.01.
    if (share == p.share) return;
    p.share = share;
    for (Tint& t : p.tints)
        if (MeshRenderer* r = t.renderer.Get()) r->color.a = share >= 1 ? t.alpha : t.alpha * share;
}

void RoadFade::Tick(float dt, float cameraZ, float playerZ, bool snap) {
    if (!m_road.Get()) {
        m_pieces.clear();
        return;
    }
    // The rows of gates still ahead of the number, nearest first.
    m_rowZ.clear();
    for (Piece& p : m_pieces) {
        if (!p.gate) continue;
        GameObject* go = p.obj.Get();
        if (!go) continue;
        p.z = go->transform()->position().z;
        if (p.z < playerZ - 0.3f) continue;
        bool known = false;
        // Gates side by side count as one row, so three gates at the same z add a single entry.
        for (float z : m_rowZ) known = known || std::fabs(z - p.z) < kRowTolerance;
        if (!known) m_rowZ.push_back(p.z);
    }
    std::sort(m_rowZ.begin(), m_rowZ.end());
    // Exponential easing gives the same pace at any frame rate: a step of 0.1 seconds covers about
    // 39 percent of the remaining way.
    float k = snap ? 1.f : 1.f - std::exp(-5.f * dt);
    for (Piece& p : m_pieces) {
        GameObject* go = p.obj.Get();
        if (!go) continue;
        if (!p.gate) p.z = go->transform()->position().z;
        float want = 1;
        if (p.gate && p.z >= playerZ - 0.3f) {
            // Counts the rows nearer than this gate. With rows at 30, 60 and 90, the gate at 90
            // has index 2 and is the first faint one.
            int row = 0;
            while (row < int(m_rowZ.size()) && m_rowZ[size_t(row)] < p.z - kRowTolerance) ++row;
            if (row == kClearRows)
                want = kFarAlpha;
            else if (row > kClearRows)
                want = kFarthest;
        }
        // Passed pieces close to the eye go, at once (the camera closes in on them steadily);
        // pieces ahead of the number always stay.
        bool passed = p.z < playerZ - 0.3f;
        if (passed) {
            // With the camera at 90 and the number at 100, a piece at 98 has share 0.8 and is
            // shown at about 0.57. The minimum of 1 avoids dividing by zero.
            float share = (p.z - cameraZ) / std::max(1.f, playerZ - cameraZ);
            want = std::min(want, std::clamp((share - kNearEnd) / (kNearStart - kNearEnd), 0.f, 1.f));
        }
        float share = passed ? want : p.share + (want - p.share) * k;
        if (std::fabs(share - want) < 0.01f) share = want;
        Apply(p, share);
    }
}

float RoadFade::ShareOf(const GameObject* piece) const {
    for (const Piece& p : m_pieces)
        if (p.obj.Get() == piece) return p.share;
    return 1;
}

}  // namespace td
