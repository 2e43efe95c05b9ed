/*
 * Lays out a world's canvases, draws them and routes pointer presses to them. Refresh walks the
 * canvas trees once a frame, or when forced, and leaves a flat list of items in draw order;
 * BuildMesh reads it forwards to draw, HitTest backwards to find what lies on top. Each pass has
 * its own stamp, written into the rect transforms it reaches, so a rect counts as current only
 * while its stamp matches. RoutePointer holds a capture from press to release and hides the
 * pointer's input from the game meanwhile. Other methods find an object by name, plan a press on
 * it and dump the state as JSON.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/platform_info.h"
#include "engine/core/time.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/render_system.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_renderer.h"

namespace td::ui {

UiSystem::UiSystem(World& world) : m_world(world) {}
UiSystem::~UiSystem() = default;

UiSystem& UiSystem::Of(World& world) { return world.OwnSystem<UiSystem>(); }

void UiSystem::AddCanvas(Canvas* canvas) {
    for (auto& c : m_canvases)
        if (c.Get() == canvas) return;
    m_canvases.emplace_back(canvas);
    // No frame count reaches this value, so the next Refresh runs even if one already ran this
    // frame.
    m_refreshedFrame = ~uint64_t(0);
}

void UiSystem::RemoveCanvas(Canvas* canvas) {
    std::erase_if(m_canvases, [canvas](const Ref<Canvas>& c) { return !c || c.Get() == canvas; });
    m_refreshedFrame = ~uint64_t(0);
}

// Reuses the groups of earlier passes, so their item lists keep their memory; m_groupCount tells
// how many are live. Callers hold the index, which stays good when m_groups grows.
int UiSystem::NewGroup(int order) {
    if (m_groupCount == m_groups.size()) m_groups.emplace_back();
    Group& g = m_groups[m_groupCount];
    g.order = order;
    g.seq = int(m_groupCount);
    g.items.clear();
    return int(m_groupCount++);
}

// Adds one item per enabled graphic or blocker, in component order, so a later component draws
// over an earlier one.
void UiSystem::AddItems(GameObject* go, const Rect& local, const UiXform& xform, int group) {
    for (auto& c : go->components()) {
        Component* comp = c.get();
        if (!comp->enabled() || comp->IsDestroying()) continue;
        Item item;
        if (auto* g = dynamic_cast<Graphic*>(comp)) item.graphic = g;
        else if (auto* b = dynamic_cast<Blocker*>(comp)) item.blocker = b;
        else continue;
        item.object = go;
        item.local = local;
        item.xform = xform;
        item.screen = xform.Apply(local);
        m_groups[size_t(group)].items.push_back(item);
    }
}

// Depth first, parent before children and siblings in order, which makes later siblings draw on
// top within a group. Each child's rect is kept relative to its own pivot, and its UiXform carries
// that pivot's screen position and the product of the scales down to it.
void UiSystem::Walk(GameObject* go, const Rect& parentLocal, const UiXform& parentXform, int group, bool safeChildren,
                    const Rect& safeLocal, float rootScale) {
    for (auto& child : go->children()) {
        GameObject* ch = child.get();
        if (!ch->activeSelf() || ch->IsDestroying()) continue;
        RectTransform* rt = ch->GetComponent<RectTransform>();
        // safeChildren is true only in the call from Refresh, so the safe area bounds a root
        // canvas's direct children and reaches deeper ones only through them.
        const Rect& parent = safeChildren && !(rt && rt->ignoreSafeArea) ? safeLocal : parentLocal;
        glm::vec2 pivotPos;
        Rect local;
        if (rt) {
            local = rt->LocalRectIn(parent.size(), &pivotPos, parent.min);
        } else {
            // Without a RectTransform the child fills its parent around the centre: a parent from
            // (0, 0) to (100, 50) gives pivot (50, 25) and a rect from (-50, -25) to (50, 25).
            pivotPos = parent.center();
            local = {parent.min - pivotPos, parent.max - pivotPos};
        }
        const Transform* t = ch->transform();
        glm::vec3 lp = t->localPosition(), ls = t->localScale();
        pivotPos += glm::vec2(lp.x, lp.y);
        UiXform x;
        x.origin = parentXform.Apply(pivotPos);
        x.scale = parentXform.scale * glm::vec2(ls.x, ls.y);
        if (x.scale.x == 0 || x.scale.y == 0) continue;  // shrunk to nothing: not drawn, not hit
        if (rt) {
            rt->m_screenRect = x.Apply(local);
            rt->m_localSize = local.size();
            // The stamp marks the rect as laid out in this pass; objects skipped above keep an old
            // one, which is how PlanPress tells they are not shown.
            rt->m_layoutFrame = m_layoutStamp;
        }
        int g = group;
        if (Canvas* cv = ch->GetComponent<Canvas>()) {
            cv->m_scaleFactor = rootScale;
            cv->m_size = local.size();
            // The nested canvas's whole subtree moves to a group of its own, sorted apart from the
            // canvas around it.
            if (cv->overrideSorting) g = NewGroup(cv->sortingOrder);
        }
        if (g != group || safeChildren) m_panels.push_back(ch);
        m_nodes.push_back(ch);
        if (auto* lt = ch->GetComponent<LocalizedText>()) lt->Refresh();
        AddItems(ch, local, x, g);
        Walk(ch, local, x, g, false, local, rootScale);
    }
}

void UiSystem::Refresh(bool force) {
    uint64_t frame = Time::frameCount();
    if (!force && frame == m_refreshedFrame) return;
    // Set before the hooks run, so that a plain Refresh() inside a hook returns at once; m_inHooks
    // keeps a forced one from running the hooks again.
    m_refreshedFrame = frame;
    if (!m_inHooks && !m_hooks.empty()) {
        m_inHooks = true;
        std::erase_if(m_hooks, [](const RefreshHook& h) { return !HandleTable::Resolve(h.owner); });
        // A copy, since a hook may add hooks while this loop runs; the owner is resolved again
        // because an earlier hook may have destroyed it.
        auto hooks = m_hooks;
        for (auto& h : hooks)
            if (HandleTable::Resolve(h.owner)) h.fn();
        m_inHooks = false;
    }
    ++m_layoutStamp;
    m_groupCount = 0;
    m_items.clear();
    m_panels.clear();
    m_nodes.clear();
    std::erase_if(m_canvases, [](const Ref<Canvas>& c) { return !c; });
    const glm::vec2 screen{float(Screen::width()), float(Screen::height())};
    const SafeAreaInsets& inset = UiScreen::safeArea();
    for (auto& ref : m_canvases) {
        Canvas* canvas = ref.Get();
        GameObject* go = canvas->gameObject();
        if (!canvas->enabled() || !go->activeInHierarchy() || !canvas->isRootCanvas()) continue;
        CanvasFit fit = FitCanvas(screen, canvas->referenceResolution);
        canvas->m_scaleFactor = fit.scale;
        canvas->m_size = fit.size;
        Rect local{{0, 0}, fit.size};
        // Insets are in screen pixels and the rect in canvas units: a left inset of 100 at scale 2
        // moves the edge in by 50.
        Rect safe{glm::vec2(inset.left, inset.bottom) / fit.scale,
                  fit.size - glm::vec2(inset.right, inset.top) / fit.scale};
        // Insets wider than the canvas give an empty rect, not an inverted one.
        safe.max = glm::max(safe.max, safe.min);
        UiXform x{{0, 0}, {fit.scale, fit.scale}};
        if (auto* rt = go->GetComponent<RectTransform>()) {
            rt->m_screenRect = x.Apply(local);
            rt->m_localSize = local.size();
            rt->m_layoutFrame = m_layoutStamp;
        }
        int g = NewGroup(canvas->sortingOrder);
        if (auto* lt = go->GetComponent<LocalizedText>()) lt->Refresh();
        AddItems(go, local, x, g);
        Walk(go, local, x, g, true, safe, fit.scale);
    }
    std::vector<Group*> order;
    order.reserve(m_groupCount);
    // Pointers are taken only now that no NewGroup call can move the groups.
    for (size_t i = 0; i < m_groupCount; ++i) order.push_back(&m_groups[i]);
    // Stable, so groups of equal order keep the order they were opened in: a nested canvas with
    // its parent's order lands after the parent's items.
    std::stable_sort(order.begin(), order.end(), [](const Group* a, const Group* b) { return a->order < b->order; });
    for (Group* g : order) m_items.insert(m_items.end(), g->items.begin(), g->items.end());
}

void UiSystem::AddRefreshHook(Object* owner, std::function<void()> fn) {
    m_hooks.push_back({owner->Handle(), std::move(fn)});
    m_refreshedFrame = ~uint64_t(0);
}

UiSystem::Hit UiSystem::HitTest(glm::vec2 p) const {
    Hit hit;
    for (size_t i = m_items.size(); i-- > 0;) {
        const Item& it = m_items[i];
        // A blocker stops a press anywhere on the screen, whatever its own rect; a graphic only
        // inside its rect.
        bool stops = it.blocker || (it.graphic->raycastTarget && it.screen.Contains(p));
        if (!stops) continue;
        hit.element = it.object;
        break;
    }
    if (!hit.element) return hit;
    // The nearest object upwards with an enabled handler gets the events, the root canvas being
    // the last one asked. With none, element is still set, so the press is caught but goes to
    // nobody.
    for (GameObject* g = hit.element; g; g = g->parentObject()) {
        for (auto& c : g->components())
            if (c->enabled() && !c->IsDestroying() && dynamic_cast<PointerHandler*>(c.get())) {
                hit.handler = g;
                return hit;
            }
        if (auto* cv = g->GetComponent<Canvas>(); cv && cv->isRootCanvas()) break;
    }
    return hit;
}

// Prefers the handler's rect, so a press may slide off a small label yet stay on its button; the
// item list covers an element without a RectTransform.
Rect UiSystem::HandlerRect(GameObject* handler, GameObject* element) const {
    for (GameObject* g : {handler, element})
        if (g)
            if (auto* rt = g->GetComponent<RectTransform>(); rt && rt->layoutFrame() == m_layoutStamp)
                return rt->screenRect();
    for (const Item& it : m_items)
        if (it.object == element) return it.screen;
    return {};
}

void UiSystem::Send(GameObject* handler, void (PointerHandler::*event)()) {
    if (!handler) return;
    // Collect first: a handler may change the object's components.
    std::vector<Ref<Component>> targets;
    for (auto& c : handler->components())
        if (dynamic_cast<PointerHandler*>(c.get())) targets.emplace_back(c.get());
    for (auto& ref : targets) {
        Component* c = ref.Get();
        if (!c || !c->enabled()) continue;
        World::Safe(c, "pointer event", [c, event] { (dynamic_cast<PointerHandler*>(c)->*event)(); });
    }
}

// One capture runs from press to release, and a press and release in the same frame give Down, Up
// and Click in one call. Leaving the rect is final: inside never turns true again for that press,
// so sliding back gives no click.
void UiSystem::RoutePointer(PointerFrame& f) {
    if (f.pressed && !m_capture.active) {
        Refresh(true);
        Hit hit = HitTest(f.position);
        if (hit.element) {
            m_capture = {true, true, Ref<GameObject>(hit.element), Ref<GameObject>(hit.handler)};
            Send(hit.handler, &PointerHandler::OnPointerDown);
        }
    }
    if (!m_capture.active) return;
    GameObject* handler = m_capture.handler.Get();
    if (m_capture.inside && (f.held || f.released)) {
        bool alive = handler && handler->activeInHierarchy();
        bool inside = false;
        if (alive) {
            Refresh(true);
            inside = HandlerRect(handler, m_capture.element.Get()).Contains(f.position);
        }
        if (!inside) {
            m_capture.inside = false;
            if (alive) Send(handler, &PointerHandler::OnPointerExit);
        }
    }
    // The second test ends the capture even if the release itself was never reported.
    if (f.released || !f.held) {
        // Fetched again, since the exit event may have destroyed it.
        handler = m_capture.handler.Get();
        bool click = m_capture.inside && handler && handler->activeInHierarchy();
        m_capture.active = false;
        if (handler) Send(handler, &PointerHandler::OnPointerUp);
        if (click) Send(handler, &PointerHandler::OnPointerClick);
    }
    // The UI owns this press: the game sees none of it.
    f.pressed = f.released = f.held = false;
    f.deltaX = f.deltaY = 0;
}

// Tries a path from a world root first, active or not, then searches below the root canvases,
// where an inactive match is returned only if no active one turns up.
GameObject* UiSystem::FindUiObject(const std::string& name) const {
    if (name.empty()) return nullptr;
    // A path from a root.
    if (name.find('/') != std::string::npos) {
        std::string first = name.substr(0, name.find('/'));
        for (auto& r : m_world.roots())
            if (r->name() == first && !r->IsDestroying())
                if (Transform* t = r->transform()->Find(name.substr(first.size() + 1))) return t->gameObject();
    }
    // Below a canvas: a path relative to any object, or a plain name (active ones first).
    GameObject* inactive = nullptr;
    GameObject* found = nullptr;
    std::function<void(GameObject*)> visit = [&](GameObject* g) {
        if (found) return;
        for (auto& ch : g->children()) {
            if (found) return;
            GameObject* c = ch.get();
            if (c->IsDestroying()) continue;
            bool match = c->name() == name;
            if (!match && name.find('/') != std::string::npos) {
                std::string first = name.substr(0, name.find('/'));
                if (c->name() == first)
                    if (Transform* t = c->transform()->Find(name.substr(first.size() + 1))) {
                        c = t->gameObject();
                        match = true;
                    }
            }
            if (match) {
                if (c->activeInHierarchy()) {
                    found = c;
                    return;
                }
                if (!inactive) inactive = c;
            }
            // Goes down from ch, not c, which a path match may have moved to a descendant.
            visit(ch.get());
        }
    };
    for (auto& ref : m_canvases)
        if (Canvas* cv = ref.Get(); cv && cv->isRootCanvas()) visit(cv->gameObject());
    return found ? found : inactive;
}

// Gives the pixel at the target's centre and returns true only if a press there would land on the
// target or something below it; on failure, why holds the reason.
bool UiSystem::PlanPress(GameObject* target, glm::vec2& pixel, std::string& why) {
    if (!target) {
        why = "no such object on a canvas";
        return false;
    }
    if (!target->activeInHierarchy()) {
        why = "'" + target->transform()->Path() + "' is inactive";
        return false;
    }
    Refresh(true);
    auto* rt = target->GetComponent<RectTransform>();
    if (!rt || rt->layoutFrame() != m_layoutStamp) {
        why = "'" + target->transform()->Path() + "' is not on a shown canvas (or is scaled to nothing)";
        return false;
    }
    pixel = rt->screenRect().center();
    const glm::vec2 screen{float(Screen::width()), float(Screen::height())};
    if (pixel.x < 0 || pixel.y < 0 || pixel.x > screen.x || pixel.y > screen.y) {
        why = "'" + target->transform()->Path() + "' is off the screen";
        return false;
    }
    Hit hit = HitTest(pixel);
    auto within = [target](GameObject* g) {
        for (; g; g = g->parentObject())
            if (g == target) return true;
        return false;
    };
    if (!hit.element) {
        why = "nothing at its centre takes a press";
        return false;
    }
    if (!within(hit.element) && hit.handler != target) {
        why = "covered by '" + hit.element->transform()->Path() + "'";
        return false;
    }
    return true;
}

const UiMesh& UiSystem::BuildMesh() {
    Refresh();
    // A text laid out late in the pass can grow the glyph atlas, which moves every glyph already
    // placed: the texts before it would draw with stale coordinates. Build again until the
    // atlas keeps its size (it only grows, so this ends; a pass or two in practice).
    TextSource* glyphs = TextSource::Get();
    for (int pass = 0; pass < 8; ++pass) {
        glm::ivec2 atlas = glyphs ? glm::ivec2(glyphs->AtlasWidth(), glyphs->AtlasHeight()) : glm::ivec2(0);
        m_mesh.Clear();
        for (const Item& it : m_items)
            if (it.graphic) it.graphic->Populate(m_mesh, it.local, it.xform);
        if (!glyphs || atlas == glm::ivec2(glyphs->AtlasWidth(), glyphs->AtlasHeight())) break;
    }
    m_lastDrawCalls = uint32_t(m_mesh.commands().size());
    return m_mesh;
}

void UiSystem::EnsureOverlay() {
    // Zero means not registered yet; Animate and Render both call here, so it is tried again until
    // the world has a RenderSystem.
    if (m_overlayId) return;
    auto* rs = m_world.GetSystem<RenderSystem>();
    if (!rs) return;
    m_overlayId = rs->AddOverlay(100, [this](const RenderTarget& target) { Draw(target); });
}

void UiSystem::Animate(float) { EnsureOverlay(); }
void UiSystem::Render() { EnsureOverlay(); }

void UiSystem::Draw(const RenderTarget& target) {
    // The renderer is kept even if Init fails, so the error is logged once and later draws do
    // nothing.
    if (!m_renderer) {
        m_renderer = std::make_unique<UiRenderer>();
        std::string error;
        if (!m_renderer->Init(&error)) LogError("ui: the UI renderer cannot start: " + error);
    }
    Refresh();
    const UiMesh& mesh = BuildMesh();
    m_renderer->Draw(mesh, target);
}

Json UiSystem::DumpState() {
    Refresh(true);
    Json out = Json::object();
    Json canvases = Json::array();
    for (auto& ref : m_canvases) {
        Canvas* c = ref.Get();
        if (!c || !c->gameObject()->activeInHierarchy() || !c->isRootCanvas()) continue;
        canvases.push_back({{"path", c->transform()->Path()}, {"sortingOrder", c->sortingOrder},
                            {"scale", c->scaleFactor()}, {"size", {c->size().x, c->size().y}}});
    }
    out["canvases"] = canvases;
    Json panels = Json::array();
    for (GameObject* p : m_panels) panels.push_back(p->transform()->Path());
    out["panels"] = panels;
    Json texts = Json::array(), buttons = Json::array(), toggles = Json::array(), fills = Json::array();
    for (const Item& it : m_items) {
        if (auto* t = dynamic_cast<Text*>(it.graphic)) texts.push_back({{"path", it.object->transform()->Path()}, {"text", t->text}});
        if (auto* img = dynamic_cast<Image*>(it.graphic); img && img->type == ImageType::Filled)
            fills.push_back({{"path", it.object->transform()->Path()}, {"fillAmount", img->fillAmount}});
    }
    // Buttons and toggles are read from m_nodes because Refresh makes no item for a component that
    // is neither Graphic nor Blocker. m_nodes holds the objects below a root canvas, not the
    // canvas's own object.
    for (GameObject* go : m_nodes) {
        for (auto* b : go->GetComponents<Button>())
            if (b->enabled()) buttons.push_back({{"path", go->transform()->Path()}, {"interactable", b->interactable}});
        for (auto* t : go->GetComponents<Toggle>())
            if (t->enabled())
                toggles.push_back({{"path", go->transform()->Path()}, {"isOn", t->isOn}, {"interactable", t->interactable}});
    }
    out["texts"] = texts;
    out["buttons"] = buttons;
    out["toggles"] = toggles;
    out["fills"] = fills;
    return out;
}

}  // namespace td::ui
