#include "engine/render/render_system.h"

#include <algorithm>

namespace td {

RenderSystem::RenderSystem(World& world) : m_scene(RenderScene::Of(world)) {}

RenderSystem& RenderSystem::Install(World& world) {
    world.SetRenderingEnabled(true);
    return world.OwnSystem<RenderSystem>();
}

int RenderSystem::AddOverlay(int order, OverlayPass pass) {
    int id = m_nextOverlayId++;
    auto at = std::upper_bound(m_overlays.begin(), m_overlays.end(), order,
                               [](int o, const Overlay& e) { return o < e.order; });
    m_overlays.insert(at, Overlay{id, order, std::move(pass)});
    return id;
}

void RenderSystem::RemoveOverlay(int id) {
    m_overlays.erase(
        std::remove_if(m_overlays.begin(), m_overlays.end(), [id](const Overlay& o) { return o.id == id; }),
        m_overlays.end());
}

void RenderSystem::Render() {
    GlRenderer* gl = GlRenderer::current();
    if (!gl || !gl->initialized()) return;
    glm::ivec2 size = gl->target().size;
    float aspect = size.y > 0 ? float(size.x) / float(size.y) : 1.f;
    RenderFrame frame = BuildRenderFrame(m_scene, nullptr, aspect);
    gl->Draw(frame);
    m_stats = gl->stats();
    m_culled = frame.culled;
    // A pass may remove itself (or add others) while it runs: walk a copy.
    std::vector<Overlay> passes = m_overlays;
    for (const Overlay& o : passes)
        if (o.pass) o.pass(gl->target());
}

}  // namespace td
