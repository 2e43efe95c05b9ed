// UiMesh: the triangles of one frame of UI, in draw order, cut into draw commands. Images put
// their quads on the page of the sprite atlas that holds their sprite; text puts its quads on
// the glyph atlas, which the shader reads beside the page, so text never cuts a batch: a
// screen whose sprites share one atlas page is one draw call.
#pragma once
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <vector>

namespace td::ui {

struct UiVertex {
    glm::vec2 pos;     // pixels, origin bottom-left
    glm::vec2 uv;      // sprite page or glyph atlas
    uint32_t color;    // RGBA8 (R in the low byte)
    uint32_t outline;  // text: outline colour
    float mode;        // 0 sprite, 1 signed-distance text
    float edge;        // text: the distance value where the outline ends (0.5 = no outline)
};

uint32_t PackColor(const glm::vec4& rgba);

struct UiDrawCommand {
    int page = -1;  // sprite atlas page, -1 none (text only)
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

class UiMesh {
  public:
    static constexpr int kTextPage = -2;

    void Clear();
    // Starts a run of triangles that samples `page` (kTextPage: only the glyph atlas).
    void UsePage(int page);
    void Quad(glm::vec2 p0, glm::vec2 p1, glm::vec2 uv0, glm::vec2 uv1, uint32_t color);
    void TextQuad(glm::vec2 p0, glm::vec2 p1, glm::vec2 uv0, glm::vec2 uv1, uint32_t color, uint32_t outline,
                  float edge);
    // A convex polygon as a fan (radial fills).
    void Fan(const glm::vec2* pos, const glm::vec2* uv, int count, uint32_t color);

    const std::vector<UiVertex>& vertices() const { return m_vertices; }
    const std::vector<uint32_t>& indices() const { return m_indices; }
    const std::vector<UiDrawCommand>& commands() const { return m_commands; }

  private:
    void Reserve(int verts, int idx);
    std::vector<UiVertex> m_vertices;
    std::vector<uint32_t> m_indices;
    std::vector<UiDrawCommand> m_commands;
    int m_page = -1;
};

}  // namespace td::ui
