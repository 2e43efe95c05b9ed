// UiRenderer: draws a UiMesh with OpenGL 3.3 core / ES 3.0 over what the target holds (no
// depth, alpha blended). One shader serves both sprites (an atlas page, tinted) and text (the
// glyph atlas's signed distances: fill, outline out to the vertex's edge value). Atlas pages and
// the glyph atlas are uploaded on first use and again when their generation changes.
//
// Needs the GL context current; made by the UI system the first time it draws.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/gl_renderer.h"
#include "engine/ui/ui_mesh.h"

namespace td::ui {

class UiRenderer {
  public:
    UiRenderer() = default;
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    bool Init(std::string* error);
    bool initialized() const { return m_program != 0; }
    void Draw(const UiMesh& mesh, const RenderTarget& target);
    uint32_t lastDrawCalls() const { return m_drawCalls; }

  private:
    struct Texture {
        unsigned name = 0;
        uint64_t generation = 0;
        int width = 0, height = 0;
    };
    void Release();
    unsigned PageTexture(int page);
    unsigned GlyphTexture();

    unsigned m_program = 0, m_vao = 0, m_vbo = 0, m_ibo = 0;
    int m_uScreen = -1, m_uSprite = -1, m_uGlyphs = -1;
    std::vector<Texture> m_pages;
    Texture m_glyphs;
    unsigned m_white = 0;
    uint32_t m_drawCalls = 0;
};

}  // namespace td::ui
