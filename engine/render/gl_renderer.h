// GlRenderer: draws a RenderFrame with OpenGL 3.3 core (or OpenGL ES 3.0: the shaders use
// only what both accept). Meshes and textures are uploaded on first use and kept while their
// CPU data lives. Each batch is one instanced draw call.
//
// Every method needs the GL context current. The window backend creates one renderer per
// context, makes it current() while the context lives and tells it where to draw (the
// target); RenderSystem and the UI renderer draw through current() into that target.
#pragma once
#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/render/render_frame.h"

namespace td {

struct RenderStats {
    uint32_t drawCalls = 0;
    uint32_t batches = 0;
    uint32_t instances = 0;
    uint64_t triangles = 0;
};

struct RenderTarget {
    unsigned framebuffer = 0;  // GL framebuffer object name
    glm::ivec2 size{0};        // pixels
};

class GlRenderer {
  public:
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Compiles the shaders and makes the shared buffers. False with *error set when the
    // context cannot run them.
    bool Init(std::string* error);
    // Releases every GL object (the context must still be current).
    void Shutdown();
    bool initialized() const { return m_program != 0; }

    void SetTarget(const RenderTarget& target) { m_target = target; }
    const RenderTarget& target() const { return m_target; }

    // Clears the target and draws the frame into it. Leaves the target bound.
    void Draw(const RenderFrame& frame);
    const RenderStats& stats() const { return m_stats; }

    // The renderer of the current context, or nullptr (headless).
    static GlRenderer* current();
    static void SetCurrent(GlRenderer* renderer);

  private:
    struct GpuMesh;
    struct GpuTexture;
    GpuMesh* Upload(const std::shared_ptr<const Mesh>& mesh);
    unsigned Texture(const std::shared_ptr<const Image>& image);
    void Sweep();

    RenderTarget m_target;
    RenderStats m_stats;
    unsigned m_program = 0;
    unsigned m_instanceBuffer = 0;
    size_t m_instanceCapacity = 0;
    unsigned m_whiteTexture = 0;
    int m_uViewProj = -1, m_uMode = -1, m_uLightDir = -1, m_uLightColor = -1, m_uAmbient = -1,
        m_uEye = -1, m_uFogColor = -1, m_uFog = -1, m_uFogOn = -1,
        m_uTexture = -1;
    std::unordered_map<uint64_t, std::unique_ptr<GpuMesh>> m_meshes;
    std::unordered_map<uint64_t, std::unique_ptr<GpuTexture>> m_textures;
    uint64_t m_frames = 0;
};

}  // namespace td
