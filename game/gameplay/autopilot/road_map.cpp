/*
 * Turns a built road into plain data to plan over: gates gathered into rows along z, and hazards
 * as rectangles on the ground. Read goes through the road's elements once and widens each hazard's
 * rectangle to the whole motion that its components describe. Motion that comes from an animator
 * cannot be worked out this way, so Observe widens those rectangles afterwards by the positions it
 * sees, call by call.
 */
#include "game/gameplay/autopilot/road_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/mat4x4.hpp>

#include "engine/anim/animator.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "game/gameplay/gates/npc_number.h"
#include "game/gameplay/hazards/feng_che.h"
#include "game/gameplay/hazards/tui_tui_ban.h"
#include "game/gameplay/road/dress_move.h"
#include "game/gameplay/road/the_road.h"

namespace td {

namespace {

constexpr int kGateLayer = 14;
constexpr int kObstacleLayer = 15;

// Starts inside out, with each minimum above its maximum, so the first point sets all four sides:
// adding (2, 5) gives x 2 to 2 and z 5 to 5.
struct Box2 {
    float xMin = 1e9f, xMax = -1e9f, zMin = 1e9f, zMax = -1e9f;
    void Add(float x, float z) {
        xMin = std::min(xMin, x);
        xMax = std::max(xMax, x);
        zMin = std::min(zMin, z);
        zMax = std::max(zMax, z);
    }
};

// The box's eight corners in the world. Kept on the stack: the animated hazards' boxes are
// looked at every frame.
std::array<glm::vec3, 8> Corners(const BoxCollider* box) {
    glm::mat4 m = box->transform()->localToWorldMatrix();
    std::array<glm::vec3, 8> out;
    glm::vec3 h = box->size * 0.5f;
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i choose the signs: i = 5 (binary 101) is the corner at +x, -y,
        // +z.
        glm::vec3 c = box->center + glm::vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
        out[size_t(i)] = glm::vec3(m * glm::vec4(c, 1));
    }
    return out;
}

// The rectangle lies along the world axes, so a turned box gets a larger one: a 2 by 2 square
// turned by 45 degrees comes out about 2.83 wide.
Box2 Footprint(const BoxCollider* box) {
    Box2 b;
    for (auto& c : Corners(box)) b.Add(c.x, c.z);
    return b;
}

// The disk a box sweeps when it turns about the vertical line through pivot.
Box2 Disk(const BoxCollider* box, glm::vec3 pivot) {
    // The farthest corner sets the radius, and the result is the square around the disk: a
    // farthest corner 3 and 4 away from the pivot gives r = 5 and a 10 by 10 square.
    float r = 0;
    for (auto& c : Corners(box)) r = std::max(r, std::hypot(c.x - pivot.x, c.z - pivot.z));
    Box2 b;
    b.Add(pivot.x - r, pivot.z - r);
    b.Add(pivot.x + r, pivot.z + r);
    return b;
}

// How an element's part moves: the motion of the element (DressMove on its root) and whether an
// animator between the part and the root moves it.
Box2 Cover(const BoxCollider* box, GameObject* element, bool& animated) {
    // Begins with the present footprint and only grows, so several motions on one element add up.
    Box2 b = Footprint(box);
    animated = false;
    for (Transform* t = box->transform(); t; t = t->parent()) {
        GameObject* go = t->gameObject();
        if (go->GetComponent<FengChe>()) {
            Box2 d = Disk(box, t->position());
            b.Add(d.xMin, d.zMin);
            // An animator on the element itself does not count, and an object with a FengChe is
            // handled by the branch above.
            b.Add(d.xMax, d.zMax);
        } else if (go != element && go->GetComponent<Animator>()) {
            animated = true;
        }
        if (go == element) break;
    }
    if (auto* dress = element->GetComponent<DressMove>()) {
        glm::vec3 p = element->transform()->position();
        if (dress->isMove) {
            // The box's edges relative to the element's centre, so the result does not depend on
            // where in its sweep the element is now. With the element at x 1 and the box from 0 to
            // 3, lo is -1 and hi is 2: the cover reaches 1 past the left limit and 2 past the
            // right one.
            float lo = b.xMin - p.x, hi = b.xMax - p.x;
            b.Add(-DressMove::kSweepLimit + lo, b.zMin);
            b.Add(DressMove::kSweepLimit + hi, b.zMax);
        }
        if (dress->isRotate) {
            Box2 d = Disk(box, p);
            b.Add(d.xMin, d.zMin);
            b.Add(d.xMax, d.zMax);
        }
        if (dress->isAroundRotate) {
            // This circle is centred on x = 0 at the z of aroundV3, not on the element.
            Box2 d = Disk(box, {0, p.y, dress->aroundV3.z});
            b.Add(d.xMin, d.zMin);
            b.Add(d.xMax, d.zMax);
        }
    }
    return b;
}

// Goes down the whole active subtree, also below an object that is a hazard itself, so one element
// can add several. An inactive child is skipped with everything under it.
void CollectHazards(GameObject* element, GameObject* go, std::vector<MapHazard>& out) {
    if (auto* plate = go->GetComponent<TuiTuiBan>()) {
        if (auto* box = go->GetComponent<BoxCollider>()) {
            bool animated = false;
            Box2 b = Cover(box, element, animated);
            out.push_back({HazardKind::Plate, Ref<GameObject>(go), plate->NpcNumber, b.xMin, b.xMax, b.zMin,
                           b.zMax, false});
        }
    } else if (go->layer() == kObstacleLayer) {
        if (auto* box = go->GetComponent<BoxCollider>(); box && box->enabled()) {
            int damage = 0;
            // The tag holds the damage as text. stoi throws on a tag that does not begin with a
            // number or is out of range, and such an obstacle counts as 0.
            try {
                damage = std::stoi(go->tag());
            } catch (...) {
                damage = 0;
            }
            bool animated = false;
            Box2 b = Cover(box, element, animated);
            out.push_back({HazardKind::Obstacle, Ref<GameObject>(go), damage, b.xMin, b.xMax, b.zMin, b.zMax,
                           animated});
        }
    }
    for (auto& c : go->children())
        if (c->activeSelf()) CollectHazards(element, c.get(), out);
}

}  // namespace

float MapGate::LiveX() const {
    // Once the gate object is gone, the x recorded by Read is used.
    if (GameObject* go = obj.Get()) return go->transform()->position().x;
    return x;
}

// With no road the old rows and hazards are already cleared, but startZ and endZ keep their
// earlier values.
bool RoadMap::Read(const TheRoad* road) {
    rows.clear();
    hazards.clear();
    if (!road) return false;
    startZ = road->StartPosObj ? road->StartPosObj->transform()->position().z : 0.f;
    // Without a finish line the road ends at EnpPosObj, and without that at its own start.
    endZ = road->Finish ? road->Finish->transform()->position().z
                        : (road->EnpPosObj ? road->EnpPosObj->transform()->position().z : startZ);
    std::vector<MapGate> gates;
    for (auto& ref : road->NumberList) {
        GameObject* element = ref.Get();
        if (!element || !element->activeInHierarchy()) continue;
        if (element->layer() == kGateLayer) {
            auto* npc = element->GetComponent<NpcNumber>();
            // A gate-layer element without a number is dropped and is not searched for hazards
            // either.
            if (!npc) continue;
            MapGate g;
            g.obj = Ref<GameObject>(element);
            g.op = npc->ThisNumber;
            g.randMin = npc->RandAddMin;
            g.randMax = npc->RandAddMax;
            glm::vec3 p = element->transform()->position();
            g.x = p.x;
            g.z = p.z;
            if (auto* box = element->GetComponent<BoxCollider>()) {
                Box2 b = Footprint(box);
                g.halfWidth = (b.xMax - b.xMin) / 2;
            }
            // isRotate is left out: turning about its own axis does not change the gate's x.
            if (auto* dress = element->GetComponent<DressMove>())
                g.moving = dress->isMove || dress->isAroundRotate;
            gates.push_back(std::move(g));
            continue;
        }
        CollectHazards(element, element, hazards);
    }
    std::sort(gates.begin(), gates.end(), [](const MapGate& a, const MapGate& b) { return a.z < b.z; });
    for (auto& g : gates) {
        // Needs the sort by z above. The distance is measured from the row's first gate, so close
        // gates cannot chain into one long row: with a tolerance of 1, gates at 10, 10.8 and 11.6
        // would form rows at 10 and 11.6.
        if (rows.empty() || g.z - rows.back().z > kRowTolerance) rows.push_back({g.z, {}});
        rows.back().gates.push_back(g);
    }
    for (auto& r : rows)
        std::sort(r.gates.begin(), r.gates.end(),
                  [](const MapGate& a, const MapGate& b) { return a.x < b.x; });
    // Ordered by zMin as read; Observe can lower a zMin later and does not sort again.
    std::sort(hazards.begin(), hazards.end(),
              [](const MapHazard& a, const MapHazard& b) { return a.zMin < b.zMin; });
    return true;
}

// Rectangles only grow, so each covers the positions seen so far and may still fall short until a
// full cycle has been observed.
void RoadMap::Observe() {
    for (auto& h : hazards) {
        if (!h.observed) continue;
        GameObject* go = h.obj.Get();
        // A hazard whose object is gone keeps its last rectangle.
        if (!go) continue;
        auto* box = go->GetComponent<BoxCollider>();
        if (!box) continue;
        Box2 b = Footprint(box);
        h.xMin = std::min(h.xMin, b.xMin);
        h.xMax = std::max(h.xMax, b.xMax);
        h.zMin = std::min(h.zMin, b.zMin);
        h.zMax = std::max(h.zMax, b.zMax);
    }
}

}  // namespace td
