// RenderSystem: the frame loop's rendering step (step 8). It builds the frame from every
// active MeshRenderer as the main camera sees it and draws it through the current GL renderer
// into that renderer's target, then runs the overlay passes (the UI, full-screen ads) over it
// in their order. Without a GL renderer (headless runs) it does nothing, so a world can own
// one whether or not a window exists.
//
// Install(world) creates the world's render system and turns rendering on; the window backend
// calls it when it attaches to a world. Overlays drawn from a system's own Render() instead
// would depend on the order systems were added in: the scene pass clears the target.
#pragma once
#include <functional>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/render_frame.h"
#include "engine/render/render_scene.h"

namespace td {

class RenderSystem : public WorldSystem {
  public:
    using OverlayPass = std::function<void(const RenderTarget&)>;

    explicit RenderSystem(World& world);
    static RenderSystem& Install(World& world);

    void Render() override;
    // Counts of the last frame drawn.
    const RenderStats& lastStats() const { return m_stats; }
    uint32_t lastCulled() const { return m_culled; }
    // Frames not drawn because they would have shown what the target already holds.
    uint64_t framesKept() const { return m_framesKept; }
    // On by default; off, every frame is drawn (benchmarks of the drawing itself).
    void SetKeepFrozenFrames(bool keep) { m_keepFrozen = keep; }

    // A pass drawn after the scene every frame; lower order first (equal orders in the order
    // they were added). Returns an id for RemoveOverlay. The target is bound when it runs.
    int AddOverlay(int order, OverlayPass pass);
    void RemoveOverlay(int id);

  private:
    struct Overlay {
        int id;
        int order;
        OverlayPass pass;
    };
    RenderScene& m_scene;
    RenderStats m_stats;
    uint32_t m_culled = 0;
    std::vector<Overlay> m_overlays;
    int m_nextOverlayId = 1;
    RenderFrame m_last;
    RenderTarget m_lastTarget;
    bool m_haveLast = false;
    bool m_keepFrozen = true;
    uint64_t m_framesKept = 0;
};

}  // namespace td
