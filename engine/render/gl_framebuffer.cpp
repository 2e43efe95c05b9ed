/*
 * Owns an off-screen colour and depth buffer, and a second, single-sampled colour buffer when
 * multisampling is on. Drawing goes to the first framebuffer; BlitToDefault and ReadPixels pass
 * the picture through the second when GL cannot scale or read the samples directly. Both restore
 * the framebuffer binding they found, while Create leaves the new framebuffer bound.
 */
#include "engine/render/gl_framebuffer.h"

#include <algorithm>
#include <cstring>

#include "engine/render/gl_api.h"

namespace td {

bool GlFramebuffer::Create(glm::ivec2 size, int samples, std::string* error) {
    // Runs before the size check, so a failed Create leaves no buffers from an earlier size
    // either.
    Destroy();
    if (size.x <= 0 || size.y <= 0) {
        if (error)
            *error = "the frame size " + std::to_string(size.x) + "x" + std::to_string(size.y) + " is empty";
        return false;
    }
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // A request above the driver's limit is lowered instead of failing: 8 samples with a limit of
    // 4 gives 4, which samples() then reports.
    samples = std::clamp(samples, 0, int(maxSamples));
    m_size = size;
    m_samples = samples;

    glGenRenderbuffers(1, &m_color);
    glBindRenderbuffer(GL_RENDERBUFFER, m_color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, size.x, size.y);
    glGenRenderbuffers(1, &m_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, size.x, size.y);
    glGenFramebuffers(1, &m_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // The resolve target has no depth buffer because only colour is ever copied into it.
    if (status == GL_FRAMEBUFFER_COMPLETE && samples > 0) {
        glGenRenderbuffers(1, &m_resolveColor);
        glBindRenderbuffer(GL_RENDERBUFFER, m_resolveColor);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
        glGenFramebuffers(1, &m_resolveFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_resolveFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_resolveColor);
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        if (error) *error = "the frame buffer is incomplete (status " + std::to_string(status) + ")";
        // Runs after the status has been put into the message, and leaves valid() false.
        Destroy();
        return false;
    }
    return true;
}

void GlFramebuffer::Destroy() {
    if (m_fbo) glDeleteFramebuffers(1, &m_fbo);
    if (m_resolveFbo) glDeleteFramebuffers(1, &m_resolveFbo);
    if (m_color) glDeleteRenderbuffers(1, &m_color);
    if (m_depth) glDeleteRenderbuffers(1, &m_depth);
    if (m_resolveColor) glDeleteRenderbuffers(1, &m_resolveColor);
    // GL names of 0 mark the buffers as gone, which makes a second Destroy harmless and turns
    // BlitToDefault and ReadPixels into early returns.
    m_fbo = m_resolveFbo = m_color = m_depth = m_resolveColor = 0;
    m_size = glm::ivec2(0);
}

void GlFramebuffer::BlitToDefault(glm::ivec2 dst) {
    if (!m_fbo) return;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // A multisampled source must be resolved at the same size before it can be scaled.
    bool sameSize = dst == m_size;
    if (m_samples > 0 && !sameSize) {
        // First blit of two: samples to the resolve buffer at equal size. The resolve buffer then
        // becomes the source for the scaled copy to the window.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolveFbo);
        glBlitFramebuffer(0, 0, m_size.x, m_size.y, 0, 0, m_size.x, m_size.y, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_resolveFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    }
    // At equal size pixels map one to one, so nearest keeps them exact; otherwise linear smooths
    // the scaling.
    glBlitFramebuffer(0, 0, m_size.x, m_size.y, 0, 0, dst.x, dst.y, GL_COLOR_BUFFER_BIT,
                      sameSize ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
}

bool GlFramebuffer::ReadPixels(std::vector<uint8_t>& out) {
    if (!m_fbo) return false;
    // Errors left by earlier calls are drained first, so the check at the end reports on this read
    // alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint source = m_fbo;
    if (m_samples > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolveFbo);
        glBlitFramebuffer(0, 0, m_size.x, m_size.y, 0, 0, m_size.x, m_size.y, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        source = m_resolveFbo;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Four bytes per pixel and no padding: a 100-pixel row takes 400 bytes.
    size_t row = size_t(m_size.x) * 4;
    std::vector<uint8_t> bottomUp(row * size_t(m_size.y));
    glReadPixels(0, 0, m_size.x, m_size.y, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    out.resize(bottomUp.size());
    // GL returns the bottom row first. With a height of 3, output rows 0, 1, 2 come from read rows
    // 2, 1, 0.
    for (int y = 0; y < m_size.y; ++y)
        std::memcpy(&out[size_t(y) * row], &bottomUp[size_t(m_size.y - 1 - y) * row], row);
    return glGetError() == GL_NO_ERROR;
}

}  // namespace td
