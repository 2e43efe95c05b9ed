// GlFramebuffer: the off-screen colour + depth buffer every frame is drawn into. The window
// copies it to the screen when it presents; screenshots read it back. With samples > 0 it is
// multisampled and resolved when it is copied or read.
//
// Every method needs the GL context current.
#pragma once
#include <cstdint>
#include <glm/vec2.hpp>
#include <string>
#include <vector>

namespace td {

class GlFramebuffer {
  public:
    GlFramebuffer() = default;
    GlFramebuffer(const GlFramebuffer&) = delete;
    GlFramebuffer& operator=(const GlFramebuffer&) = delete;

    // (Re)creates the buffers at the size; false with *error set when GL refuses.
    bool Create(glm::ivec2 size, int samples, std::string* error);
    void Destroy();
    bool valid() const { return m_fbo != 0; }
    unsigned framebuffer() const { return m_fbo; }
    glm::ivec2 size() const { return m_size; }
    int samples() const { return m_samples; }

    // Copies the picture to the window's own framebuffer (0), scaled to dstSize.
    void BlitToDefault(glm::ivec2 dstSize);
    // The picture as RGBA8, top row first.
    bool ReadPixels(std::vector<uint8_t>& rgbaTopDown);

  private:
    unsigned m_fbo = 0, m_color = 0, m_depth = 0;
    unsigned m_resolveFbo = 0, m_resolveColor = 0;
    glm::ivec2 m_size{0};
    int m_samples = 0;
};

}  // namespace td
