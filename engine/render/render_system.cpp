#include "engine/render/render_system.h"

#include <algorithm>
#include <cstring>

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

namespace {

bool SameBatches(const std::vector<DrawBatch>& a, const std::vector<DrawBatch>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].pass != b[i].pass || a[i].mesh != b[i].mesh || a[i].material != b[i].material ||
            a[i].firstInstance != b[i].firstInstance || a[i].instanceCount != b[i].instanceCount ||
            a[i].mirrored != b[i].mirrored)
            return false;
    return true;
}

// Two frames that would put the same pixels on the target.
bool SameFrame(const RenderFrame& a, const RenderFrame& b) {
    return a.hasCamera == b.hasCamera && a.clearColor == b.clearColor && a.view == b.view &&
           a.projection == b.projection && a.cameraPosition == b.cameraPosition &&
           a.lightDirection == b.lightDirection && a.lightColor == b.lightColor &&
           a.ambientColor == b.ambientColor && a.fogColor == b.fogColor && a.fogStart == b.fogStart &&
           a.fogEnd == b.fogEnd && a.instances.size() == b.instances.size() &&
           (a.instances.empty() || std::memcmp(a.instances.data(), b.instances.data(),
                                               a.instances.size() * sizeof(DrawInstance)) == 0) &&
           SameBatches(a.batches, b.batches);
}

}  // namespace

void RenderSystem::Render() {
    GlRenderer* gl = GlRenderer::current();
    if (!gl || !gl->initialized()) return;
    const RenderTarget& target = gl->target();
    glm::ivec2 size = target.size;
    float aspect = size.y > 0 ? float(size.x) / float(size.y) : 1.f;
    RenderFrame frame = BuildRenderFrame(m_scene, nullptr, aspect);
    // A frozen screen (a result shown, nothing moving) is not drawn again: the target still holds
    // it. Overlays may change on their own, so with any overlay every frame is drawn.
    if (m_keepFrozen && m_overlays.empty() && m_haveLast && target.framebuffer == m_lastTarget.framebuffer &&
        size == m_lastTarget.size && SameFrame(frame, m_last)) {
        ++m_framesKept;
        return;
    }
    gl->Draw(frame);
    m_stats = gl->stats();
    m_culled = frame.culled;
    m_last = std::move(frame);
    m_lastTarget = target;
    m_haveLast = true;
    // A pass may remove itself (or add others) while it runs: walk a copy.
    std::vector<Overlay> passes = m_overlays;
    for (const Overlay& o : passes)
        if (o.pass) o.pass(gl->target());
}

}  // namespace td
