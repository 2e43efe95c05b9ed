/*
 * Draws a prepared RenderFrame into the target framebuffer, with one instanced draw call per
 * batch. Draw puts the frame's instances into one shared buffer, then walks the batches in their
 * given order, changing blend and depth state when the pass changes and pointing the instance
 * attributes at each batch's slice. Meshes and images are uploaded on first use and cached by id
 * with weak references, so Sweep can free the copies whose source is gone. Init must succeed
 * before Draw does more than clear, and Shutdown needs the GL context still current.
 */
#include "engine/render/gl_renderer.h"

#include <cstddef>
#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/gl_api.h"

namespace td {
namespace {

// Not owned. Both Shutdown and the destructor clear it when it points to the renderer going away,
// so current() does not return a dead object.
GlRenderer* g_current = nullptr;

// Attribute locations shared by the vertex layout and the instance layout.
enum : GLuint {
    // These numbers must match the layout(location) values in the vertex shader. A matrix takes
    // one location per column, which is why kModel0 and kNormalM0 reserve ranges.
    kPosition = 0,
    kNormal = 1,
    kUv = 2,
    kModel0 = 3,    // 4 columns: 3..6
    kNormalM0 = 7,  // 3 columns: 7..9
    kColor = 10,
};

// Has no #version line, since BuildProgram puts the preamble in front. The normal matrix arrives
// per instance, so the shader needs no matrix inverse, and v_world is passed on for measuring fog
// distance per fragment.
const char* kVertexShader = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_model0;
layout(location = 4) in vec4 a_model1;
layout(location = 5) in vec4 a_model2;
layout(location = 6) in vec4 a_model3;
layout(location = 7) in vec3 a_normal0;
layout(location = 8) in vec3 a_normal1;
layout(location = 9) in vec3 a_normal2;
layout(location = 10) in vec4 a_color;
uniform mat4 u_viewProj;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
out vec3 v_world;
void main() {
    mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
    v_normal = mat3(a_normal0, a_normal1, a_normal2) * a_normal;
    v_uv = a_uv;
    v_color = a_color;
    vec4 world = model * vec4(a_position, 1.0);
    v_world = world.xyz;
    gl_Position = u_viewProj * world;
}
)";

// u_mode: 0 lit, 1 unlit, 2 blob shadow (alpha falls off from the centre of the quad).
const char* kFragmentShader = R"(
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
in vec3 v_world;
uniform sampler2D u_texture;
uniform vec3 u_eye;
uniform vec3 u_fogColor;
uniform vec2 u_fog;  // start, end; off when end <= start
uniform int u_fogOn;
uniform int u_mode;
uniform vec3 u_lightDir;
uniform vec3 u_lightColor;
uniform vec3 u_ambient;
layout(location = 0) out vec4 o_color;
void main() {
    float fog = 0.0;
    if (u_fogOn == 1 && u_fog.y > u_fog.x)
        fog = clamp((distance(v_world, u_eye) - u_fog.x) / (u_fog.y - u_fog.x), 0.0, 1.0);
    if (u_mode == 2) {
        float r = length(v_uv * 2.0 - 1.0);
        float a = v_color.a * (1.0 - smoothstep(0.25, 1.0, r)) * (1.0 - fog);
        o_color = vec4(0.0, 0.0, 0.0, a);
        return;
    }
    vec4 base = texture(u_texture, v_uv) * v_color;
    if (u_mode == 0) {
        vec3 n = normalize(v_normal);
        float diffuse = max(dot(n, -u_lightDir), 0.0);
        // Soft ambient: a little more from the sky than from the ground.
        vec3 ambient = u_ambient * mix(0.75, 1.1, n.y * 0.5 + 0.5);
        base.rgb *= ambient + u_lightColor * diffuse;
    }
    o_color = vec4(mix(base.rgb, u_fogColor, fog), base.a);
}
)";

}  // namespace

// The weak reference does not keep the mesh alive; its expiry is what tells Sweep to delete the
// three GL objects.
struct GlRenderer::GpuMesh {
    std::weak_ptr<const Mesh> source;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
};

struct GlRenderer::GpuTexture {
    std::weak_ptr<const Image> source;
    GLuint name = 0;
};

GlRenderer::GlRenderer() = default;

// Deletes no GL objects; Shutdown does that, so it has to run first while the context exists.
GlRenderer::~GlRenderer() {
    if (g_current == this) g_current = nullptr;
}

GlRenderer* GlRenderer::current() {
    return g_current;
}
void GlRenderer::SetCurrent(GlRenderer* renderer) {
    g_current = renderer;
}

bool GlRenderer::Init(std::string* error) {
    // The program doubles as the "initialised" flag, so a repeated Init succeeds without creating
    // anything twice.
    if (m_program) return true;
    GLuint prog = BuildProgram(kVertexShader, kFragmentShader, "scene", error);
    // Nothing else has been created yet, so a failed Init leaves nothing to release.
    if (!prog) return false;
    m_program = prog;
    m_uViewProj = glGetUniformLocation(prog, "u_viewProj");
    m_uMode = glGetUniformLocation(prog, "u_mode");
    m_uLightDir = glGetUniformLocation(prog, "u_lightDir");
    m_uLightColor = glGetUniformLocation(prog, "u_lightColor");
    m_uAmbient = glGetUniformLocation(prog, "u_ambient");
    m_uTexture = glGetUniformLocation(prog, "u_texture");
    m_uEye = glGetUniformLocation(prog, "u_eye");
    m_uFogColor = glGetUniformLocation(prog, "u_fogColor");
    m_uFog = glGetUniformLocation(prog, "u_fog");
    m_uFogOn = glGetUniformLocation(prog, "u_fogOn");

    glGenBuffers(1, &m_instanceBuffer);
    // One white texel stands in for a missing texture: multiplying by 1 leaves the instance colour
    // unchanged, so the shader needs no untextured variant.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &m_whiteTexture);
    glBindTexture(GL_TEXTURE_2D, m_whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

void GlRenderer::Shutdown() {
    for (auto& [id, m] : m_meshes) {
        glDeleteVertexArrays(1, &m->vao);
        glDeleteBuffers(1, &m->vbo);
        glDeleteBuffers(1, &m->ibo);
    }
    m_meshes.clear();
    for (auto& [id, t] : m_textures) glDeleteTextures(1, &t->name);
    m_textures.clear();
    if (m_whiteTexture) glDeleteTextures(1, &m_whiteTexture);
    if (m_instanceBuffer) glDeleteBuffers(1, &m_instanceBuffer);
    if (m_program) glDeleteProgram(m_program);
    // Zeroed names let a later Init build everything again and make a second Shutdown delete
    // nothing.
    m_whiteTexture = m_instanceBuffer = m_program = 0;
    m_instanceCapacity = 0;
    if (g_current == this) g_current = nullptr;
}

GlRenderer::GpuMesh* GlRenderer::Upload(const std::shared_ptr<const Mesh>& mesh) {
    auto it = m_meshes.find(mesh->id());
    // The id alone decides a hit, so data changed under the same id is not uploaded again while
    // the entry lives.
    if (it != m_meshes.end()) return it->second.get();
    auto g = std::make_unique<GpuMesh>();
    g->source = mesh;
    std::vector<float> interleaved;
    interleaved.reserve(mesh->positions.size() * 8);
    for (size_t i = 0; i < mesh->positions.size(); ++i) {
        glm::vec3 p = mesh->positions[i];
        // Vertices beyond the end of a shorter normal or uv array get an upward normal and uv (0,
        // 0), so a mesh with positions only still uploads.
        glm::vec3 n = i < mesh->normals.size() ? mesh->normals[i] : glm::vec3(0, 1, 0);
        glm::vec2 uv = i < mesh->uvs.size() ? mesh->uvs[i] : glm::vec2(0);
        interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
    }
    glGenVertexArrays(1, &g->vao);
    glBindVertexArray(g->vao);
    glGenBuffers(1, &g->vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g->vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(interleaved.size() * sizeof(float)), interleaved.data(),
                 GL_STATIC_DRAW);
    // Eight floats make 32 bytes per vertex: position at byte 0, normal at 12, uv at 24.
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(kPosition);
    glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(kNormal);
    glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(kUv);
    glVertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glGenBuffers(1, &g->ibo);
    // The index buffer binding is stored in the vertex array, so it must be bound while g->vao is;
    // Draw later binds only the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh->indices.size() * sizeof(uint32_t)),
                 mesh->indices.data(), GL_STATIC_DRAW);
    g->indexCount = GLsizei(mesh->indices.size());
    // Divisor 1 advances these attributes once per instance instead of once per vertex. Their
    // pointers are left to Draw, because the offset differs from batch to batch.
    for (GLuint a = kModel0; a <= kColor; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    // Taken before the move empties g. The object itself stays where it is on the heap, so the
    // pointer holds until Sweep or Shutdown erases the entry.
    GpuMesh* raw = g.get();
    m_meshes.emplace(mesh->id(), std::move(g));
    return raw;
}

unsigned GlRenderer::Texture(const std::shared_ptr<const Image>& image) {
    // A null or empty image falls back to the white texel and is not cached.
    if (!image || image->width <= 0 || image->height <= 0) return m_whiteTexture;
    auto it = m_textures.find(image->id);
    if (it != m_textures.end()) return it->second->name;
    auto t = std::make_unique<GpuTexture>();
    t->source = image;
    glGenTextures(1, &t->name);
    glBindTexture(GL_TEXTURE_2D, t->name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image->width, image->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image->rgba.data());
    // The minifying filter below reads mip levels; without them the texture would be incomplete
    // and would not sample properly.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    unsigned name = t->name;
    m_textures.emplace(image->id, std::move(t));
    return name;
}

// GPU copies of meshes and textures whose CPU data is gone are released now and then.
void GlRenderer::Sweep() {
    for (auto it = m_meshes.begin(); it != m_meshes.end();) {
        if (it->second->source.expired()) {
            // The GL objects go before the entry, which holds the only record of their names.
            // erase then returns the next iterator, so the loop does not advance by itself here.
            glDeleteVertexArrays(1, &it->second->vao);
            glDeleteBuffers(1, &it->second->vbo);
            glDeleteBuffers(1, &it->second->ibo);
            it = m_meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        if (it->second->source.expired()) {
            glDeleteTextures(1, &it->second->name);
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
}

void GlRenderer::Draw(const RenderFrame& frame) {
    m_stats = {};
    glBindFramebuffer(GL_FRAMEBUFFER, m_target.framebuffer);
    glViewport(0, 0, m_target.size.x, m_target.size.y);
    // glClear obeys the depth mask, colour mask and scissor, so leftovers from an earlier pass are
    // reset before it.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(frame.clearColor.r, frame.clearColor.g, frame.clearColor.b, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Comes after the clear, so a frame without a camera or batches shows the clear colour and not
    // the previous picture.
    if (!m_program || !frame.hasCamera || frame.batches.empty()) return;

    // This frame's instances, in one buffer (orphaned every frame so the GPU never waits).
    size_t bytes = frame.instances.size() * sizeof(DrawInstance);
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
    // Grows with half as much again in reserve: a need of 1000 bytes sets the capacity to 1500,
    // and it next changes when a frame needs more than 1500.
    if (bytes > m_instanceCapacity) m_instanceCapacity = bytes + bytes / 2;
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_instanceCapacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), frame.instances.data());

    glUseProgram(m_program);
    // Applied right to left: the view first, then the projection.
    glm::mat4 viewProj = frame.projection * frame.view;
    glUniformMatrix4fv(m_uViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    // The shader negates this, so it is the direction the light travels, not the direction towards
    // the light.
    glUniform3fv(m_uLightDir, 1, glm::value_ptr(frame.lightDirection));
    glUniform3fv(m_uLightColor, 1, glm::value_ptr(frame.lightColor));
    glUniform3fv(m_uAmbient, 1, glm::value_ptr(frame.ambientColor));
    // Unit 0 is also the unit made active below, so the glBindTexture calls in the loop reach this
    // sampler.
    glUniform1i(m_uTexture, 0);
    glUniform3fv(m_uEye, 1, glm::value_ptr(frame.cameraPosition));
    glUniform3fv(m_uFogColor, 1, glm::value_ptr(frame.fogColor));
    // With start 10 and end 50, a surface 30 units from the eye is mixed half and half with the
    // fog colour.
    glUniform2f(m_uFog, frame.fogStart, frame.fogEnd);
    glActiveTexture(GL_TEXTURE0);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Alpha has its own factors so that the target stays opaque: source alpha 0.5 over 1 gives 0.5
    // + 0.5 = 1, where the colour factors would give 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Negative values pull shadow quads towards the viewer, so they do not flicker against the
    // surface they lie on. It takes effect only while GL_POLYGON_OFFSET_FILL is enabled.
    glPolygonOffset(-1.f, -4.f);

    DrawPass pass = DrawPass::Opaque;
    // Forces the state to be set for the first drawn batch, even when its pass equals the initial
    // value of pass.
    bool first = true;
    for (const DrawBatch& b : frame.batches) {
        if (!b.mesh || b.instanceCount == 0) continue;
        if (first || b.pass != pass) {
            pass = b.pass;
            first = false;
            if (pass == DrawPass::Opaque) {
                glDisable(GL_BLEND);
                glDepthMask(GL_TRUE);
                glDisable(GL_POLYGON_OFFSET_FILL);
            } else {
                glEnable(GL_BLEND);
                // Blended surfaces are still tested against depth but do not write it, so they
                // cannot hide something drawn after them.
                glDepthMask(GL_FALSE);
                if (pass == DrawPass::Shadow)
                    glEnable(GL_POLYGON_OFFSET_FILL);
                else
                    glDisable(GL_POLYGON_OFFSET_FILL);
            }
        }
        GpuMesh* g = Upload(b.mesh);
        // The numbers are the shader's u_mode values. The shadow pass wins over the material, and
        // a batch without a material is unlit.
        int mode = pass == DrawPass::Shadow ? 2 : (b.material && b.material->lit ? 0 : 1);
        glUniform1i(m_uMode, mode);
        // The condition groups as (no material, or fog set), so a batch without a material is
        // fogged.
        glUniform1i(m_uFogOn, !b.material || b.material->fog ? 1 : 0);
        glBindTexture(GL_TEXTURE_2D, Texture(b.material ? b.material->texture : nullptr));
        // Seen through a mirroring transform, clockwise triangles turn anticlockwise.
        glFrontFace(b.mirrored ? GL_CCW : GL_CW);
        glBindVertexArray(g->vao);
        // glVertexAttribPointer records the buffer bound at the time, and Upload binds a mesh's
        // own vertex buffer when it creates one, so this is bound again for each batch.
        glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
        const GLsizei stride = sizeof(DrawInstance);
        // GL 3.3 and GL ES 3.0 have no base-instance draw call, so the attribute pointers are
        // shifted instead: a batch with firstInstance 10 starts 10 * sizeof(DrawInstance) bytes
        // in.
        size_t base = size_t(b.firstInstance) * sizeof(DrawInstance);
        for (GLuint c = 0; c < 4; ++c)
            glVertexAttribPointer(
                kModel0 + c, 4, GL_FLOAT, GL_FALSE, stride,
                reinterpret_cast<void*>(base + offsetof(DrawInstance, model) + c * 4 * sizeof(float)));
        for (GLuint c = 0; c < 3; ++c)
            glVertexAttribPointer(
                kNormalM0 + c, 3, GL_FLOAT, GL_FALSE, stride,
                reinterpret_cast<void*>(base + offsetof(DrawInstance, normal) + c * 3 * sizeof(float)));
        glVertexAttribPointer(kColor, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(DrawInstance, color)));
        glDrawElementsInstanced(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr,
                                GLsizei(b.instanceCount));
        ++m_stats.drawCalls;
        ++m_stats.batches;
        m_stats.instances += b.instanceCount;
        // Three indices make a triangle: 36 indices drawn for 10 instances count as 120.
        m_stats.triangles += uint64_t(g->indexCount / 3) * b.instanceCount;
    }

    // Leave the defaults the next pass (the UI) expects.
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glUseProgram(0);
    // Frames that returned early above are not counted, so this runs on every 300th frame that
    // reached the batches.
    if (++m_frames % 300 == 0) Sweep();
    if (GLenum err = kGlErrorsEachFrame ? glGetError() : GLenum(GL_NO_ERROR); err != GL_NO_ERROR) {
        // Static, so only the first error is logged for the whole process and a lasting one does
        // not fill the log each frame.
        static bool reported = false;
        if (!reported) LogError("render: GL error " + std::to_string(err) + " while drawing a frame");
        reported = true;
    }
}

}  // namespace td
