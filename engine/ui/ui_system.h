// UiSystem: the UI of one world. Every frame (or when asked, after the scene changed between
// frames) it lays out every active canvas, puts their elements in draw order, routes the
// pointer's presses, and draws after the 3D scene.
//
// Layout: a top-level canvas covers the screen at its scaler's scale; its direct children lay
// out inside the safe area (UiScreen::SetSafeArea) unless they ignore it. Elements of inactive
// objects and of zero-scale objects take no part: they are neither drawn nor hit.
//
// Draw order: canvases by sorting order (see canvas.h), within a canvas parents before
// children, siblings in child order, an object's graphics in component order.
//
// Input (frame step 1): a press goes to the topmost element under it that stops presses (an
// image or text with raycastTarget, a blocker); the UI then owns the whole press: down, exit,
// up and click go to the element's handler (selectable.h), and what reads Input afterwards
// (the gameplay drag) sees no press, no hold and no movement until it is let go. A press over
// nothing of the UI reaches the game as before.
//
// Drawing is one overlay pass of the world's RenderSystem (order 100, after the scene): one
// mesh for all canvases, cut into a draw call per run of one sprite atlas page.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/reflect.h"
#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "engine/render/gl_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_mesh.h"

namespace td::ui {

class Blocker;
class PointerHandler;
class UiRenderer;

// The safe area of the screen: insets in pixels from each edge (a notch, rounded corners, the
// home indicator). A setting (command line) or what the platform reports.
struct SafeAreaInsets {
    float left = 0, right = 0, top = 0, bottom = 0;
};
class UiScreen {
  public:
    static void SetSafeArea(const SafeAreaInsets& insets) { s_insets = insets; }
    static const SafeAreaInsets& safeArea() { return s_insets; }

  private:
    static inline SafeAreaInsets s_insets{};
};

class UiSystem : public WorldSystem {
  public:
    explicit UiSystem(World& world);
    ~UiSystem() override;
    static UiSystem& Of(World& world);

    void AddCanvas(Canvas* canvas);
    void RemoveCanvas(Canvas* canvas);

    // One element in draw order. Pointers are valid until the scene changes.
    struct Item {
        GameObject* object = nullptr;
        Graphic* graphic = nullptr;  // or
        Blocker* blocker = nullptr;
        Rect local;      // around the pivot, canvas units
        UiXform xform;   // to pixels
        Rect screen;     // pixels
    };
    // Lays everything out again unless that was already done this frame (force: anyway).
    void Refresh(bool force = false);
    const std::vector<Item>& items() const { return m_items; }
    // Top-level panels on screen: active, laid-out children of a canvas (draw order).
    const std::vector<GameObject*>& panels() const { return m_panels; }

    struct Hit {
        GameObject* element = nullptr;  // what the press stops at
        GameObject* handler = nullptr;  // who hears of it (may be null)
    };
    // The topmost element that stops a press at the pixel (after a Refresh).
    Hit HitTest(glm::vec2 pixel) const;

    // Where a scripted press of the object would land: its centre, if a press there reaches
    // it. False with the reason (inactive, not on a canvas, scaled to nothing, covered by ...).
    bool PlanPress(GameObject* target, glm::vec2& pixel, std::string& why);
    // The object a script names: a path from a root ("UIRoot/Canvas/Play"), a path below any
    // canvas ("MainView/Play"), or an object name anywhere under a canvas (active ones first).
    GameObject* FindUiObject(const std::string& nameOrPath) const;

    // The batched triangles of everything on screen (packs sprites as needed).
    const UiMesh& BuildMesh();
    uint32_t lastDrawCalls() const { return m_lastDrawCalls; }

    // The state dump's part: canvases, panels, texts, buttons, toggles, fills.
    Json DumpState();

    // WorldSystem.
    void RoutePointer(PointerFrame& frame) override;
    void Animate(float dt) override;
    void Render() override;

    bool pressCaptured() const { return m_capture.active; }

    // Runs fn at the start of every layout pass, so what it mirrors (the test ads' state) is
    // current whenever the UI is laid out, hit or drawn. owner's destruction drops it.
    void AddRefreshHook(Object* owner, std::function<void()> fn);

  private:
    struct Group {
        int order = 0;
        int seq = 0;
        std::vector<Item> items;
    };
    void Walk(GameObject* go, const Rect& parentLocal, const UiXform& parentXform, int group, bool safeChildren,
              const Rect& safeLocal, float rootScale);
    void AddItems(GameObject* go, const Rect& local, const UiXform& xform, int group);
    int NewGroup(int order);
    void EnsureOverlay();
    void Draw(const RenderTarget& target);
    Rect HandlerRect(GameObject* handler, GameObject* element) const;
    void Send(GameObject* handler, void (PointerHandler::*event)());

    World& m_world;
    struct RefreshHook {
        ObjectHandle owner;
        std::function<void()> fn;
    };
    std::vector<RefreshHook> m_hooks;
    bool m_inHooks = false;
    std::vector<Ref<Canvas>> m_canvases;
    std::vector<Group> m_groups;
    size_t m_groupCount = 0;
    std::vector<Item> m_items;
    std::vector<GameObject*> m_panels;
    uint64_t m_refreshedFrame = ~uint64_t(0);
    uint64_t m_layoutStamp = 0;
    UiMesh m_mesh;
    uint32_t m_lastDrawCalls = 0;
    int m_overlayId = 0;
    std::unique_ptr<UiRenderer> m_renderer;

    struct Capture {
        bool active = false;
        bool inside = false;
        Ref<GameObject> element, handler;
    } m_capture;
};

}  // namespace td::ui
