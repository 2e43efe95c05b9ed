/*
 * Gathers quads and fans into one vertex and one index list, and cuts the indices into runs by
 * sprite page. A caller sets the page, then adds shapes; each shape that isn't dropped as empty
 * passes through Reserve, which extends the last command or opens a new one, before its own
 * vertices and indices go in. Clear empties the lists and forgets the page.
 */
#include "engine/ui/ui_mesh.h"

#include <algorithm>
#include <glm/common.hpp>

namespace td::ui {

// Clamps each channel, then rounds to the nearest byte: 0.5 becomes 127.5 + 0.5 = 128. Opaque red
// (1, 0, 0, 1) packs to 0xFF0000FF.
uint32_t PackColor(const glm::vec4& c) {
    auto b = [](float v) { return uint32_t(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
    return b(c.r) | (b(c.g) << 8) | (b(c.b) << 16) | (b(c.a) << 24);
}

void UiMesh::Clear() {
    m_vertices.clear();
    m_indices.clear();
    m_commands.clear();
    m_page = -1;
}

void UiMesh::UsePage(int page) { m_page = page; }

// Joins the current command when the page agrees; text joins anything and a text-only command
// takes the page of the sprites that follow it.
void UiMesh::Reserve(int /*verts*/, int idx) {
    if (!m_commands.empty()) {
        UiDrawCommand& last = m_commands.back();
        if (m_page == kTextPage || last.page == m_page) {
            last.indexCount += uint32_t(idx);
            return;
        }
        if (last.page == kTextPage) {
            last.page = m_page;
            last.indexCount += uint32_t(idx);
            return;
        }
    }
    // firstIndex is the index count before the shape's own indices, so Reserve must run before
    // they are appended.
    m_commands.push_back({m_page, uint32_t(m_indices.size()), uint32_t(idx)});
}

void UiMesh::Quad(glm::vec2 p0, glm::vec2 p1, glm::vec2 uv0, glm::vec2 uv1, uint32_t color) {
    if (p1.x <= p0.x || p1.y <= p0.y) return;
    Reserve(4, 6);
    uint32_t base = uint32_t(m_vertices.size());
    m_vertices.push_back({p0, uv0, color, 0, 0, 0.5f});
    m_vertices.push_back({{p1.x, p0.y}, {uv1.x, uv0.y}, color, 0, 0, 0.5f});
    m_vertices.push_back({p1, uv1, color, 0, 0, 0.5f});
    m_vertices.push_back({{p0.x, p1.y}, {uv0.x, uv1.y}, color, 0, 0, 0.5f});
    m_indices.insert(m_indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void UiMesh::TextQuad(glm::vec2 p0, glm::vec2 p1, glm::vec2 uv0, glm::vec2 uv1, uint32_t color, uint32_t outline,
                      float edge) {
    if (p1.x <= p0.x || p1.y <= p0.y) return;
    // Only this quad counts as text: the page is put back so that the sprites after it keep
    // theirs.
    int saved = m_page;
    m_page = kTextPage;
    Reserve(4, 6);
    m_page = saved;
    uint32_t base = uint32_t(m_vertices.size());
    m_vertices.push_back({p0, uv0, color, outline, 1, edge});
    m_vertices.push_back({{p1.x, p0.y}, {uv1.x, uv0.y}, color, outline, 1, edge});
    m_vertices.push_back({p1, uv1, color, outline, 1, edge});
    m_vertices.push_back({{p0.x, p1.y}, {uv0.x, uv1.y}, color, outline, 1, edge});
    m_indices.insert(m_indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void UiMesh::Fan(const glm::vec2* pos, const glm::vec2* uv, int count, uint32_t color) {
    if (count < 3) return;
    Reserve(count, (count - 2) * 3);
    uint32_t base = uint32_t(m_vertices.size());
    for (int i = 0; i < count; ++i) m_vertices.push_back({pos[i], uv[i], color, 0, 0, 0.5f});
    // n points give n - 2 triangles around point 0: a count of 4 gives (0,1,2) and (0,2,3).
    for (int i = 1; i + 1 < count; ++i) m_indices.insert(m_indices.end(), {base, base + uint32_t(i), base + uint32_t(i + 1)});
}

}  // namespace td::ui
