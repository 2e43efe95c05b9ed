/*
 * Turns a parsed road into a tree of template objects and hands that tree out as an asset. One
 * short-lived builder makes the root with TheRoad, then the fixed pieces, then a clone of an
 * element template for each described element, filling TheRoad's references on the way. Element
 * templates come from a cache that outlives the single build. A missing template or part is thrown
 * as an error naming the road, after the half-built tree has been destroyed. The importer at the
 * end sends file text through the parser into this same path.
 */
#include "game/gameplay/road/road_builder.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

#include "engine/anim/animator.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/render/mesh_renderer.h"
#include "game/gameplay/gates/npc_number.h"
#include "game/gameplay/hazards/npc_anima.h"
#include "game/gameplay/hazards/tui_tui_ban.h"
#include "game/gameplay/road/dress_move.h"
#include "game/gameplay/road/install.h"
#include "game/gameplay/road/road_boss.h"
#include "game/gameplay/road/the_road.h"

namespace td {

namespace {

using Vec3 = glm::vec3;
using Color = glm::vec4;

// Lives in a function so that it is created on first use. The shared pointers keep the loaded
// element templates alive between builds, until the cache is cleared.
std::unordered_map<std::string, std::shared_ptr<TemplateAsset>>& ElementCache() {
    static std::unordered_map<std::string, std::shared_ptr<TemplateAsset>> cache;
    return cache;
}

// Colours of the road pieces.
const Color kRoadColor{0.56f, 0.60f, 0.70f, 1};
const Color kKerbColor{1.00f, 0.55f, 0.25f, 1};
const Color kArenaColor{0.62f, 0.70f, 0.86f, 1};
const Color kStripeColor{1, 1, 1, 1};
const Color kFinishDark{0.12f, 0.12f, 0.14f, 1};
const Color kArchColor{0.95f, 0.80f, 0.20f, 1};
const Color kBossPadColor{0.85f, 0.22f, 0.25f, 1};
const Color kLabelRim{0.06f, 0.08f, 0.18f, 1};

// Gate panels by sign: gains blue and green, losses red, the random bonus gold.
Color GateColor(const std::string& op, float alpha) {
    // Tested before the sign, so "+?" and "x?" both come out gold. An empty operation falls
    // through to the colour of a gain, and "/" lands in the default case with its own red.
    if (op.size() > 1 && op.substr(1) == "?") return {1.0f, 0.78f, 0.15f, alpha};
    switch (op.empty() ? '+' : op[0]) {
        case '+':
            return {0.20f, 0.55f, 1.00f, alpha};
        case 'x':
            return {0.15f, 0.80f, 0.40f, alpha};
        case '-':
            return {1.00f, 0.25f, 0.25f, alpha};
        default:
            return {0.80f, 0.15f, 0.45f, alpha};
    }
}

// Holds the state of one build: the root, its TheRoad, the marker counter and the names given so
// far. Run is meant to be called once on each Builder.
class Builder {
  public:
    explicit Builder(const RoadDesc& desc) : m_desc(desc), m_world(World::Current()) {}

    // The root exists before anything that can fail, so the catch block has one object to destroy
    // and takes all its children with it. The exception is passed on unchanged for the importer to
    // report.
    GameObject* Run() {
        m_root = m_world.CreateTemplateObject(m_desc.name);
        try {
            m_road = m_root->AddComponent<TheRoad>();
            m_road->_skyIndex = m_desc.sky;
            m_road->roadLength = m_desc.length;
            Pieces();
            GameObject* markers = Obj("Markers", m_root);
            GameObject* elements = Obj("Elements", m_root);
            bool anyMarker = false;
            for (const RoadElement& e : m_desc.elements) {
                if (e.kind == RoadElementKind::Marker) {
                    AddMarker(markers, e.x, e.z);
                    anyMarker = true;
                } else {
                    Element(elements, e);
                }
            }
            // A road without markers of its own gets one every 10 units along the centre line. A
            // length of 45 gives z = 0, 10, 20, 30 and 40, so the end itself is marked only when
            // the length is a multiple of 10.
            if (!anyMarker)
                for (float z = 0; z <= m_desc.length; z += 10) AddMarker(markers, 0, z);
        } catch (...) {
            m_world.DestroyImmediate(m_root);
            throw;
        }
        return m_root;
    }

  private:
    // line 0: a piece every road has, not one of the text's lines.
    [[noreturn]] void Fail(int line, const std::string& what) const {
        throw std::runtime_error(m_desc.name + ".road" + (line > 0 ? " line " + std::to_string(line) : "") +
                                 ": " + what);
    }

    // Position and scale are local to the parent, so a child of a scaled object is scaled along
    // with it. That is why objects that carry children here, such as the finish and the boss, keep
    // a scale of 1.
    GameObject* Obj(const std::string& name, GameObject* parent, Vec3 pos = Vec3(0), Vec3 scale = Vec3(1)) {
        GameObject* go = m_world.CreateTemplateObject(name, parent ? parent->transform() : nullptr);
        go->transform()->SetLocalPosition(pos);
        go->transform()->SetLocalScale(scale);
        return go;
    }
    static void Mesh(GameObject* go, const std::string& mesh, const Color& color) {
        auto* r = go->AddComponent<MeshRenderer>();
        r->mesh = mesh;
        r->color = color;
    }
    // A solid box the size of its object's scale.
    static void Solid(GameObject* go) {
        // The collider keeps its default size and grows with the object, so the scale has to be
        // given to Obj; the finish trigger sizes its collider directly instead.
        go->SetLayer(RoadBuilder::kIgnoredLayer);
        go->AddComponent<BoxCollider>();
    }

    const TemplateAsset& Element(const std::string& name, int line) {
        const std::string path = std::string(RoadBuilder::kElementFolder) + name;
        auto& cache = ElementCache();
        auto it = cache.find(path);
        // An entry counts as a hit only while its asset still has a root. An emptied one is loaded
        // again and replaced below, so a stale template is not cloned.
        if (it == cache.end() || !it->second || !it->second->root()) {
            auto loaded = AssetDatabase::Load<TemplateAsset>(path);
            if (!loaded || !loaded->root()) {
                // The template's own import error is added in brackets when there is one, so the
                // message shows the cause and not just the path.
                const std::string why = AssetDatabase::ImportError(path);
                Fail(line, "the element template '" + path + "' is missing or broken" + (why.empty() ? "" : " (" + why + ")"));
            }
            it = cache.insert_or_assign(path, loaded).first;
        }
        return *it->second;
    }
    GameObject* Clone(const std::string& name, GameObject* parent, int line) {
        return m_world.CloneDetached(Element(name, line).root(), parent->transform());
    }
    template <class T>
    T* Require(GameObject* go, const std::string& templ, int line) {
        // Turns a template that lacks a component into an error naming the template and the road
        // line, so the callers can use the result without a null check.
        T* c = go->GetComponent<T>();
        if (!c) Fail(line, "the element template '" + templ + "' has no " + T::StaticTypeName());
        return c;
    }
    GameObject* Child(GameObject* go, const std::string& path, const std::string& templ, int line) {
        GameObject* c = go->FindChild(path);
        if (!c) Fail(line, "the element template '" + templ + "' has no child '" + path + "'");
        return c;
    }

    void AddMarker(GameObject* markers, float x, float z) {
        // The counter runs over authored and automatic markers alike, which keeps the names M0,
        // M1, M2 in the same order as AIPosList.
        GameObject* m = Obj("M" + std::to_string(m_markerCount++), markers, {x, 0, z});
        m_road->AIPosList.emplace_back(m->transform());
    }

    void Pieces() {
        const float L = m_desc.length;
        const float back = 6;  // road behind the start marker
        // The arena starts at the finish and reaches 12 units past the boss: with the boss 8
        // behind the finish it is 20 long.
        const float arena = m_desc.bossDistance + 12;
        GameObject* start = Obj("Start", m_root, {m_desc.startX, 0, 0});
        GameObject* end = Obj("End", m_root, {0, 0, L});
        m_road->StartPosObj = Ref<GameObject>(start);
        m_road->EnpPosObj = Ref<GameObject>(end);

        const float roadLen = L + back;
        // The centre of a strip running from 6 units before the start to the finish. For a length
        // of 100 the strip is 106 long with its centre at 47, so it covers z = -6 to 100. Ground,
        // stripe, kerbs and walls all share these two values.
        const float mid = (L - back) / 2;
        GameObject* ground =
            Obj("Ground", m_root, {0, -0.25f, mid}, {2 * RoadDesc::kHalfWidth, 0.5f, roadLen});
        // The box is half a unit thick and sits a quarter below zero, which puts the walking
        // surface at y = 0. The stripe and lines are raised slightly above it so they do not
        // flicker against the ground.
        Mesh(ground, "builtin:box", kRoadColor);
        Solid(ground);
        Mesh(Obj("Stripe", m_root, {0, 0.005f, mid}, {0.06f, 0.01f, roadLen}), "builtin:box", kStripeColor);
        Mesh(Obj("StartLine", m_root, {0, 0.01f, 0.4f}, {2 * RoadDesc::kHalfWidth, 0.02f, 0.2f}),
             "builtin:box", kStripeColor);
        for (int side : {-1, 1}) {
            const char* s = side < 0 ? "L" : "R";
            Mesh(Obj(std::string("Kerb") + s, m_root, {side * (RoadDesc::kHalfWidth + 0.12f), 0.12f, mid},
                     {0.24f, 0.24f, roadLen}),
                 "builtin:box", kKerbColor);
            // The wall that keeps the runner on the road; taller than the runner can step.
            Solid(Obj(std::string("Wall") + s, m_root, {side * (RoadDesc::kHalfWidth + 0.25f), 1.5f, mid},
                      {0.5f, 3.0f, roadLen}));
        }
        // Its near edge lies exactly where the ground ends, at z = L, so there is no gap to fall
        // through between road and arena.
        GameObject* arenaObj = Obj("Arena", m_root, {0, -0.25f, L + arena / 2}, {12, 0.5f, arena});
        Mesh(arenaObj, "builtin:box", kArenaColor);
        Solid(arenaObj);
        // The arena is the road's continuation: kerbs of the road's colour along its edges and
        // across its far end (for the eye only; the figures walk where they like).
        for (int side : {-1, 1})
            Mesh(Obj(side < 0 ? "ArenaKerbL" : "ArenaKerbR", m_root, {side * 6.12f, 0.12f, L + arena / 2},
                     {0.24f, 0.24f, arena}),
                 "builtin:box", kKerbColor);
        Mesh(Obj("ArenaKerbEnd", m_root, {0, 0.12f, L + arena}, {12.48f, 0.24f, 0.24f}), "builtin:box",
             kKerbColor);

        // The finish line: the trigger tagged "End" and, as its first child, where the player stops.
        GameObject* finish = Obj("Finish", m_root, {0, 0, L});
        finish->SetTag("End");
        auto* trigger = finish->AddComponent<BoxCollider>();
        trigger->isTrigger = true;
        // Sized on the collider and not by scaling the object, because the stop point, the squares
        // and the arch are children and would be stretched too. With the centre at height 1 the
        // trigger reaches from the ground to 2 units up.
        trigger->size = {2 * RoadDesc::kHalfWidth, 2, 0.4f};
        trigger->center = {0, 1, 0};
        // Created before the squares, arch and banner so that it stays the first child; adding
        // another child above this line would move it from that place.
        Obj("Stop", finish, {0, 0, RoadDesc::kStopDistance});
        const int squares = 8;
        // Eight squares fill the road's full width. The two rows are centred half a square before
        // and half a square behind the line, and adding the row to the index shifts the colours by
        // one to make the chequer.
        const float sq = 2 * RoadDesc::kHalfWidth / squares;
        for (int row = 0; row < 2; ++row)
            for (int i = 0; i < squares; ++i)
                Mesh(Obj("Check", finish, {-RoadDesc::kHalfWidth + sq * (i + 0.5f), 0.01f, (row - 0.5f) * sq},
                         {sq, 0.02f, sq}),
                     "builtin:box", (i + row) % 2 ? kFinishDark : kStripeColor);
        for (int side : {-1, 1})
            Mesh(Obj(side < 0 ? "ArchL" : "ArchR", finish, {side * (RoadDesc::kHalfWidth + 0.25f), 1.3f, 0},
                     {0.2f, 2.6f, 0.2f}),
                 "builtin:box", kArchColor);
        Mesh(Obj("Banner", finish, {0, 2.6f, 0}, {2 * RoadDesc::kHalfWidth + 0.7f, 0.35f, 0.15f}),
             "builtin:box", kArchColor);

        GameObject* boss = Obj("Boss", m_root, {0, 0, L + m_desc.bossDistance});
        auto* rb = boss->AddComponent<RoadBoss>();
        rb->count = m_desc.bossCount;
        m_road->Boss = Ref<RoadBoss>(rb);
        Mesh(Obj("Pad", boss, {0, 0.02f, 0}, {3.0f, 0.02f, 3.0f}), "builtin:cylinder", kBossPadColor);
        m_road->Finish = Ref<GameObject>(finish);

        // The road's character, cheering beside the finish; its animator is handed to the player.
        GameObject* npc = Clone("Character", m_root, 0);
        npc->SetName("Npc");
        npc->transform()->SetLocalPosition({2.4f, 0, L + 1.5f});
        npc->transform()->SetLocalEulerAngles({0, -120, 0});
        // Only this character loses its NpcAnima; the ones placed by the road text keep theirs.
        // Removing it leaves the animator free for whoever takes it from TheRoad.
        if (auto* idle = npc->GetComponent<NpcAnima>()) m_world.DestroyImmediate(idle);
        m_road->Npc = Ref<Animator>(Require<Animator>(npc, "Character", 0));
    }

    // Sets the three motion flags from the road text, which also switches off a motion the
    // template had turned on. A speed is written only together with its flag; otherwise the
    // component's own value stays.
    void ApplyMotion(GameObject* go, const RoadMotion& m) {
        auto* dress = go->GetComponent<DressMove>();
        if (!dress) dress = go->AddComponent<DressMove>();
        dress->isMove = m.move;
        dress->_moveSpeed = m.move ? m.moveSpeed : dress->_moveSpeed;
        dress->isRotate = m.spin;
        dress->_rotateSpeed = m.spin ? m.spinSpeed : dress->_rotateSpeed;
        dress->isAroundRotate = m.orbit;
        dress->_aroundSpeed = m.orbit ? m.orbitSpeed : dress->_aroundSpeed;
    }

    // "-" and the damage's digits across the front of an obstacle.
    // The minus is narrow: it takes less room than a digit, so "-20" reads as one word.
    void Label(GameObject* parent, const std::string& text, float scale, const Color& color) {
        // Worked out for "-20" at scale 0.4: the minus takes 0.224 and each digit 0.32, 0.864 in
        // all. The text starts at x = -0.432, and the glyph centres fall at -0.32, -0.048 and
        // 0.272.
        auto room = [scale](char c) { return (c == '-' ? 0.56f : 0.8f) * scale; };
        float width = 0;
        for (char c : text) width += room(c);
        float x = -width / 2;
        for (char c : text) {
            // Half the room before the glyph and half after it, so each glyph is centred in its
            // own slot even where neighbours differ in width.
            x += room(c) / 2;
            GameObject* g = Obj(std::string(1, c), parent, {x, 0, 0}, Vec3(scale));
            Mesh(g, c == '-' ? "builtin:glyph:-" : std::string("builtin:digit:") + c, color);
            x += room(c) / 2;
        }
    }

    void Element(GameObject* elements, const RoadElement& e) {
        // The line number in the name leads from an object in the scene back to the text that made
        // it.
        const std::string base = std::string(RoadElementKindName(e.kind)) + "_" + std::to_string(e.line);
        GameObject* go = nullptr;
        switch (e.kind) {
            case RoadElementKind::Gate:
                go = Gate(elements, e);
                break;
            case RoadElementKind::Obstacle:
                go = Obstacle(elements, e);
                break;
            case RoadElementKind::Plate:
                go = Plate(elements, e);
                break;
            case RoadElementKind::Hammers:
                go = Hammers(elements, e);
                break;
            case RoadElementKind::Windmill:
                go = Windmill(elements, e);
                break;
            case RoadElementKind::Star:
                go = Clone("Star", elements, e.line);
                go->transform()->SetLocalPosition({e.x, e.y, e.z});
                break;
            case RoadElementKind::Character:
                go = Clone("Character", elements, e.line);
                go->transform()->SetLocalPosition({e.x, 0, e.z});
                // Turns the character by a quarter towards the middle of the road: one on the
                // right looks left, and one on the left or exactly in the centre looks right.
                go->transform()->SetLocalEulerAngles({0, e.x > 0 ? -90.f : 90.f, 0});
                break;
            case RoadElementKind::Marker:
                // Markers have been handled in Run and have no object here; leaving early keeps a
                // null out of the naming and NumberList below.
                return;
        }
        // The gates of one row share a line and so a base name. The first is gate_12, the next
        // gate_12_2, then gate_12_3, because the counter is raised before it is printed.
        int& n = m_names[base];
        go->SetName(n++ == 0 ? base : base + "_" + std::to_string(n));
        ApplyMotion(go, e.motion);
        // Elements are appended in the order of the description, so NumberList follows the text
        // and, within a row of gates, runs from left to right.
        m_road->NumberList.emplace_back(go);
    }

    GameObject* Gate(GameObject* elements, const RoadElement& e) {
        GameObject* g = Clone("Gate", elements, e.line);
        g->SetLayer(RoadBuilder::kGateLayer);
        g->transform()->SetLocalPosition({e.x, 0, e.z});
        // A gate 1.4 wide has scale 1. The scale is uniform, so the 0.9 gates of a three-gate row
        // shrink to about 0.64 in height and depth as well.
        g->transform()->SetLocalScale(Vec3(e.width / 1.4f));
        auto* gate = Require<NpcNumber>(g, "Gate", e.line);
        gate->ThisNumber = e.op;
        gate->RandAddMin = e.randMin;
        gate->RandAddMax = e.randMax;
        // Needs a non-empty operation, as substr throws on an empty one; the parser lets through
        // only a sign followed by an operand. "?" takes one place, while "+20" has two digits and
        // keeps the ShiObj display.
        const std::string operand = e.op.substr(1);
        const size_t digits = operand == "?" ? 1 : operand.size();
        // Only the display the operand needs is kept.
        if (digits != 2)
            if (GameObject* shi = gate->ShiObj.Get()) {
                m_world.DestroyImmediate(shi);
                // The reference is reset along with the object, so that the gate holds no pointer
                // to a destroyed display and the check below sees it as absent.
                gate->ShiObj.Reset();
            }
        if (digits != 3)
            if (GameObject* bai = gate->BaiObj.Get()) {
                m_world.DestroyImmediate(bai);
                gate->BaiObj.Reset();
            }
        // GeObj is required for every operand and is not removed above, whereas the other two are
        // needed only at their own length.
        if ((digits == 2 && !gate->ShiObj.Get()) || (digits == 3 && !gate->BaiObj.Get()) ||
            !gate->GeObj.Get())
            Fail(e.line, "the gate template lacks the display for '" + e.op + "'");
        // The panel is see-through and the frame around it opaque in the same colour. These parts
        // are optional: a template without them still gives a working gate.
        if (GameObject* panel = g->FindChild("Panel"))
            if (auto* r = panel->GetComponent<MeshRenderer>()) r->color = GateColor(e.op, 0.62f);
        for (GameObject* display : {gate->GeObj.Get(), gate->ShiObj.Get(), gate->BaiObj.Get()})
            if (display) ReadableLabel(display, e.op);
        for (const char* part : {"Top", "PostL", "PostR"})
            if (GameObject* p = g->FindChild(part))
                if (auto* r = p->GetComponent<MeshRenderer>()) r->color = GateColor(e.op, 1);
        return g;
    }

    // A gate's label reads at a glance: a little larger, every glyph with a dark rim (a darker,
    // slightly larger copy just behind it), and a minus sign set close to its digits ("-20", not
    // "- 20": the minus is narrower than the other signs, so it moves up by the difference).
    void ReadableLabel(GameObject* display, const std::string& op) {
        Transform* t = display->transform();
        // Multiplies the present scale, and the rims are added anew each time, so this must run
        // just once for a display.
        t->SetLocalScale(t->localScale() * 1.15f);
        // Collected before the rims are made; otherwise the loop would meet the new rim renderers
        // and give them rims too.
        std::vector<MeshRenderer*> glyphs = display->GetComponentsInChildren<MeshRenderer>(true);
        // Stays 0 when the display has no plus model, and then the minus is left where the
        // template put it.
        float plusRight = 0;
        for (MeshRenderer* r : glyphs)
            if (r->mesh == "builtin:glyph:+")
                if (auto m = r->resolvedMesh()) plusRight = m->bounds().max.x;
        for (MeshRenderer* r : glyphs) {
            // Glyph models are recognised by a name of one character. For "-20" only the models
            // named "-", "2" and "0" go on.
            GameObject* model = r->gameObject();
            // Only the models this gate can show get a rim.
            if (model->name().size() != 1 || op.find(model->name()[0]) == std::string::npos) continue;
            if (r->mesh == "builtin:glyph:-" && plusRight > 0)
                if (auto m = r->resolvedMesh()) {
                    glm::vec3 p = model->transform()->localPosition();
                    // Lines up the right edge of the minus with that of the plus. If the plus ends
                    // at 0.4, the minus at 0.25 and the model has scale 0.5, the minus moves 0.075
                    // towards the digits.
                    float shift = (plusRight - m->bounds().max.x) * model->transform()->localScale().x;
                    model->transform()->SetLocalPosition({p.x + shift, p.y, p.z});
                }
            // A child of the glyph, so it follows the shift above and any later movement. Only x
            // and y are enlarged; the offset in z puts it behind.
            GameObject* rim = Obj("Rim", model, {0, 0, 0.1f}, {1.1f, 1.1f, 1.f});
            Mesh(rim, r->mesh, kLabelRim);
        }
    }

    GameObject* Obstacle(GameObject* elements, const RoadElement& e) {
        GameObject* o = Clone("Obstacle", elements, e.line);
        o->SetLayer(RoadBuilder::kObstacleLayer);
        // The tag carries the damage as text, as it does for the hammer heads and windmill arms,
        // so the tag must stay a plain number.
        o->SetTag(std::to_string(e.damage));
        o->transform()->SetLocalPosition({e.x, 0, e.z});
        auto* box = Require<BoxCollider>(o, "Obstacle", e.line);
        // The width goes to the collider and to the block separately. Scaling the whole object
        // would also stretch the label's glyphs.
        box->size.x = e.width;
        GameObject* block = Child(o, "Block", "Obstacle", e.line);
        Vec3 s = block->transform()->localScale();
        block->transform()->SetLocalScale({e.width, s.y, s.z});
        GameObject* label = Child(o, "Label", "Obstacle", e.line);
        // The label sits on the front face; a wide block gets a bigger label, a narrow one smaller.
        const float size = std::min(0.42f, 0.8f * e.width / float(std::to_string(e.damage).size() + 1));
        // With the default width of 1.2, damage 20 gives 0.96 / 3 = 0.32, while damage 5 would
        // give 0.48 and is held at 0.42.
        Label(label, "-" + std::to_string(e.damage), size, {1, 1, 1, 1});
        return o;
    }

    GameObject* Plate(GameObject* elements, const RoadElement& e) {
        GameObject* p = Clone("Plate", elements, e.line);
        p->transform()->SetLocalPosition({0, 0, e.z});
        GameObject* plate = Child(p, "Plate", "Plate", e.line);
        // The pushing component sits on the child named Plate, not on the element's root, so a
        // template with it on the root is rejected.
        auto* push = Require<TuiTuiBan>(plate, "Plate", e.line);
        push->NpcNumber = e.number;
        push->m_allTime = e.time;
        GameObject* box = Child(p, "box", "Plate", e.line);
        // The box's place is local to the element, so the travel is measured from the plate's own
        // distance along the road.
        box->transform()->SetLocalPosition({0, 0, e.travel});
        // The number counts down through fewer digits, never more.
        const size_t digits = std::to_string(e.number).size();
        // Unlike a gate, a plate keeps the shorter displays: 45 drops only BaiObj, and 7 drops
        // ShiObj as well. A display the template lacks is passed over without an error.
        if (digits < 3)
            if (GameObject* bai = push->BaiObj.Get()) {
                m_world.DestroyImmediate(bai);
                push->BaiObj.Reset();
            }
        if (digits < 2)
            if (GameObject* shi = push->ShiObj.Get()) {
                m_world.DestroyImmediate(shi);
                push->ShiObj.Reset();
            }
        return p;
    }

    GameObject* Hammers(GameObject* elements, const RoadElement& e) {
        GameObject* h = Clone("Hammers", elements, e.line);
        h->transform()->SetLocalPosition({0, 0, e.z});
        for (int i = 0; i < e.count; ++i) {
            GameObject* one = Clone("Hammer", h, e.line);
            one->SetName("Hammer" + std::to_string(i));
            // The row stays on the centre line and each hammer carries the sideways offset. Three
            // hammers with a gap of 2 stand at 0, 2 and 4 units from the row's distance.
            one->transform()->SetLocalPosition({e.x, 1.08f, float(i) * e.gap});
            // The result is not needed; the call makes a hammer template without an Animator fail
            // while building instead of later in play.
            Require<Animator>(one, "Hammer", e.line);
            GameObject* head = Child(one, "Pivot/Head", "Hammer", e.line);
            // Layer and damage tag go on the head alone, so the handle does not count as an
            // obstacle through them.
            head->SetLayer(RoadBuilder::kObstacleLayer);
            head->SetTag(std::to_string(e.damage));
        }
        return h;
    }

    GameObject* Windmill(GameObject* elements, const RoadElement& e) {
        GameObject* w = Clone("Windmill", elements, e.line);
        w->SetLayer(RoadBuilder::kObstacleLayer);
        w->SetTag(std::to_string(e.damage));
        w->transform()->SetLocalPosition({e.x, 0, e.z});
        for (const char* arm : {"ArmA", "ArmB"}) {
            // Each arm gets the layer and the damage tag in addition to the root, so whichever
            // part is touched tells the same damage.
            GameObject* a = Child(w, arm, "Windmill", e.line);
            a->SetLayer(RoadBuilder::kObstacleLayer);
            a->SetTag(std::to_string(e.damage));
        }
        return w;
    }

    // Only a reference: the description must outlive the Builder, which holds in Build because the
    // Builder is a temporary there.
    const RoadDesc& m_desc;
    World& m_world;
    GameObject* m_root = nullptr;
    TheRoad* m_road = nullptr;
    int m_markerCount = 0;
    std::unordered_map<std::string, int> m_names;
};

}  // namespace

GameObject* RoadBuilder::Build(const RoadDesc& desc) {
    return Builder(desc).Run();
}

std::shared_ptr<TemplateAsset> RoadBuilder::Import(const std::string& text, const std::string& name) {
    // Parsing comes first, so a text with errors throws before any object has been created.
    RoadDesc desc = ParseRoad(text, name);
    auto asset = std::make_shared<TemplateAsset>();
    asset->SetRoot(Build(desc));
    return asset;
}

void RoadBuilder::ClearElementCache() {
    // The next build loads its templates again. Assets still held elsewhere live on through their
    // shared pointers.
    ElementCache().clear();
}

namespace {

std::shared_ptr<Asset> ImportRoad(const std::string& file, const std::string& /*assetPath*/) {
    std::string text, why;
    // The size limit is passed to the read, so an oversized file is refused before it reaches the
    // parser.
    if (!AssetDatabase::ReadFile(file, text, &why, RoadDesc::kMaxFileBytes))
        throw std::runtime_error(file + ": cannot be read: " + why);
    // Reduces the path to the road's name: "levels/Road_3.road" becomes "Road_3". That name is
    // given to the root object and appears in the error messages.
    std::string name = file;
    if (auto slash = name.find_last_of('/'); slash != std::string::npos) name.erase(0, slash + 1);
    if (auto dot = name.rfind(".road"); dot != std::string::npos) name.erase(dot);
    return RoadBuilder::Import(text, name);
}

}  // namespace

void AddRoadAssetKind() {
    AssetDatabase::RegisterKind("road", {".road"}, ImportRoad);
}

}  // namespace td
