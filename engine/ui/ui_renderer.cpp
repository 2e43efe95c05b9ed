/*
 * Draws one mesh of sprites and text with a single shader program and a vertex and an index buffer
 * refilled on each draw. Init builds the program, the vertex layout and a white texel; until it
 * succeeds, Draw returns without drawing. Draw uploads the mesh, binds the glyph atlas to unit 1
 * for the whole mesh, then binds a sprite page to unit 0 for each command. PageTexture and
 * GlyphTexture copy an atlas to the GPU when its generation differs from the copy's, so they may
 * bind textures while Draw runs.
 */
#include "engine/ui/ui_renderer.h"

#include <cstddef>

#include "engine/render/gl_api.h"
#include "engine/ui/sprite_atlas.h"
#include "engine/ui/text.h"

namespace td::ui {
namespace {

// Maps pixels to clip space: on a screen 800 wide, x = 0 goes to -1, 400 to 0 and 800 to 1.
const char* kVertex = R"(
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_outline;
layout(location = 4) in vec2 a_params;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_outline;
out vec2 v_params;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_outline = a_outline;
    v_params = a_params;
    gl_Position = vec4(a_pos / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// For text, d is the sampled distance and w half the width of the soft edge, floored so that
// smoothstep's two edges never meet where d is flat. Fill starts at 0.5; with an edge value of
// 0.3, distances between 0.3 and 0.5 show the outline colour.
const char* kFragment = R"(
in vec2 v_uv;
in vec4 v_color;
in vec4 v_outline;
in vec2 v_params;
uniform sampler2D u_sprite;
uniform sampler2D u_glyphs;
layout(location = 0) out vec4 o_color;
void main() {
    if (v_params.x < 0.5) {
        o_color = texture(u_sprite, v_uv) * v_color;
        return;
    }
    float d = texture(u_glyphs, v_uv).r;
    float w = max(fwidth(d) * 0.75, 1e-4);
    float fill = smoothstep(0.5 - w, 0.5 + w, d);
    float outer = smoothstep(v_params.y - w, v_params.y + w, d);
    vec4 c = mix(v_outline, v_color, fill);
    o_color = vec4(c.rgb, c.a * outer);
}
)";

void Upload(unsigned& name, GLenum internal, GLenum format, int w, int h, const void* pixels) {
    if (!name) glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Rows are tightly packed: with GL's default alignment of 4, a one-byte-per-pixel row 5 wide
    // would be read as 8 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
    // There are no mipmaps, and GL's default minifying filter would need them for the texture to
    // be complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

UiRenderer::~UiRenderer() {
    // GL objects die with their context; only delete them while one is current.
    if (GlRenderer::current()) Release();
}

void UiRenderer::Release() {
    for (auto& t : m_pages)
        if (t.name) glDeleteTextures(1, &t.name);
    m_pages.clear();
    if (m_glyphs.name) glDeleteTextures(1, &m_glyphs.name);
    m_glyphs = {};
    if (m_white) glDeleteTextures(1, &m_white);
    if (m_vbo) glDeleteBuffers(1, &m_vbo);
    if (m_ibo) glDeleteBuffers(1, &m_ibo);
    if (m_vao) glDeleteVertexArrays(1, &m_vao);
    if (m_program) glDeleteProgram(m_program);
    // Zeroed names make initialized() false, so Init can build everything again.
    m_white = m_vbo = m_ibo = m_vao = m_program = 0;
}

bool UiRenderer::Init(std::string* error) {
    if (m_program) return true;
    GLuint prog = BuildProgram(kVertex, kFragment, "UI", error);
    if (!prog) return false;
    m_program = prog;
    m_uScreen = glGetUniformLocation(prog, "u_screen");
    m_uSprite = glGetUniformLocation(prog, "u_sprite");
    m_uGlyphs = glGetUniformLocation(prog, "u_glyphs");

    glGenVertexArrays(1, &m_vao);
    glGenBuffers(1, &m_vbo);
    glGenBuffers(1, &m_ibo);
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    // The vertex array object records this binding, so it must be bound first.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
    const GLsizei stride = sizeof(UiVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(UiVertex, pos));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(UiVertex, uv));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, (void*)offsetof(UiVertex, color));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, (void*)offsetof(UiVertex, outline));
    glEnableVertexAttribArray(4);
    // Reads mode and edge as one vec2, so edge must stay right after mode in UiVertex.
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(UiVertex, mode));
    glBindVertexArray(0);

    // Stands in where there is no atlas to sample; times white, a sprite's vertex colour comes
    // through unchanged.
    const uint8_t white[4] = {255, 255, 255, 255};
    Upload(m_white, GL_RGBA8, GL_RGBA, 1, 1, white);
    return true;
}

unsigned UiRenderer::PageTexture(int page) {
    const auto& pages = SpriteAtlas::Shared().pages();
    // Text-only and pageless commands carry negative pages and land here.
    if (page < 0 || page >= int(pages.size())) return m_white;
    if (m_pages.size() < pages.size()) m_pages.resize(pages.size());
    Texture& t = m_pages[size_t(page)];
    const auto& src = *pages[size_t(page)];
    if (t.generation != src.generation) {
        Upload(t.name, GL_RGBA8, GL_RGBA, src.image.width, src.image.height, src.image.rgba.data());
        t.generation = src.generation;
    }
    return t.name;
}

unsigned UiRenderer::GlyphTexture() {
    TextSource* src = TextSource::Get();
    if (!src || !src->AtlasPixels() || src->AtlasWidth() <= 0) return m_white;
    if (m_glyphs.generation != src->AtlasGeneration() || m_glyphs.width != src->AtlasWidth() ||
        m_glyphs.height != src->AtlasHeight()) {
        Upload(m_glyphs.name, GL_R8, GL_RED, src->AtlasWidth(), src->AtlasHeight(), src->AtlasPixels());
        m_glyphs.generation = src->AtlasGeneration();
        m_glyphs.width = src->AtlasWidth();
        m_glyphs.height = src->AtlasHeight();
    }
    return m_glyphs.name;
}

void UiRenderer::Draw(const UiMesh& mesh, const RenderTarget& target) {
    m_drawCalls = 0;
    if (!m_program || mesh.indices().empty() || target.size.x <= 0 || target.size.y <= 0) return;
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, target.size.x, target.size.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Alpha adds up separately to keep an opaque target opaque: 0.5 over 1 gives 0.5 + 1 * 0.5 =
    // 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(m_program);
    glUniform2f(m_uScreen, float(target.size.x), float(target.size.y));
    glUniform1i(m_uSprite, 0);
    glUniform1i(m_uGlyphs, 1);
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.vertices().size() * sizeof(UiVertex)), mesh.vertices().data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices().size() * sizeof(uint32_t)), mesh.indices().data(),
                 GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, GlyphTexture());
    for (const UiDrawCommand& cmd : mesh.commands()) {
        // Unit 0 must be active before PageTexture runs, since an upload binds its texture to the
        // active unit.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, PageTexture(cmd.page));
        // The offset is in bytes: firstIndex 6 becomes 24.
        glDrawElements(GL_TRIANGLES, GLsizei(cmd.indexCount), GL_UNSIGNED_INT,
                       (void*)(uintptr_t(cmd.firstIndex) * sizeof(uint32_t)));
        ++m_drawCalls;
    }
    glBindVertexArray(0);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
}

}  // namespace td::ui
