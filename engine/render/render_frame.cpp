#include "engine/render/render_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/procedural_mesh.h"

namespace td {
namespace {

struct Item {
    const Mesh* meshRaw;
    std::shared_ptr<const Mesh> mesh;
    std::shared_ptr<const Material> material;
    DrawInstance instance;
    float depth;  // distance along the view axis, for back-to-front order
    bool mirrored;
};

struct Frustum {
    glm::vec4 planes[6];
    explicit Frustum(const glm::mat4& m) {
        auto row = [&](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
        for (int i = 0; i < 3; ++i) {
            planes[i * 2] = row(3) + row(i);
            planes[i * 2 + 1] = row(3) - row(i);
        }
    }
    bool Visible(const Bounds& b) const {
        for (const glm::vec4& p : planes) {
            glm::vec3 far(p.x > 0 ? b.max.x : b.min.x, p.y > 0 ? b.max.y : b.min.y,
                          p.z > 0 ? b.max.z : b.min.z);
            if (p.x * far.x + p.y * far.y + p.z * far.z + p.w < 0) return false;
        }
        return true;
    }
};

DrawInstance MakeInstance(const glm::mat4& model, const glm::mat3& normal, const glm::vec4& color) {
    DrawInstance d;
    std::memcpy(d.model, glm::value_ptr(model), sizeof d.model);
    std::memcpy(d.normal, glm::value_ptr(normal), sizeof d.normal);
    std::memcpy(d.color, glm::value_ptr(color), sizeof d.color);
    return d;
}

bool SameBatch(const Item& a, const Item& b) {
    return a.material == b.material && a.meshRaw == b.meshRaw && a.mirrored == b.mirrored;
}

void Emit(RenderFrame& frame, DrawPass pass, std::vector<Item>& items) {
    for (size_t i = 0; i < items.size();) {
        size_t j = i;
        DrawBatch batch;
        batch.pass = pass;
        batch.mesh = items[i].mesh;
        batch.material = items[i].material;
        batch.mirrored = items[i].mirrored;
        batch.firstInstance = uint32_t(frame.instances.size());
        for (; j < items.size() && SameBatch(items[i], items[j]); ++j)
            frame.instances.push_back(items[j].instance);
        batch.instanceCount = uint32_t(j - i);
        frame.batches.push_back(std::move(batch));
        i = j;
    }
}

}  // namespace

uint64_t RenderFrame::triangleCount() const {
    uint64_t n = 0;
    for (const DrawBatch& b : batches) n += uint64_t(b.mesh ? b.mesh->triangleCount() : 0) * b.instanceCount;
    return n;
}

std::shared_ptr<const Mesh> ShadowMesh() {
    static const std::shared_ptr<const Mesh> mesh = shapes::Plane(1.f, 1);
    return mesh;
}

std::shared_ptr<const Material> ShadowMaterial() {
    static const std::shared_ptr<const Material> mat = [] {
        auto m = std::make_shared<Material>();
        m->color = glm::vec4(0, 0, 0, 1);
        m->lit = false;
        m->transparent = true;
        m->path = "builtin:shadow";
        return m;
    }();
    return mat;
}

RenderFrame BuildRenderFrame(World& world, Camera* camera, float aspect) {
    RenderFrame frame;
    if (!camera) camera = Camera::main(world);
    if (!camera) return frame;
    frame.hasCamera = true;
    frame.clearColor = camera->clearColor;
    frame.view = camera->viewMatrix();
    frame.projection = camera->projectionMatrix(aspect);
    frame.cameraPosition = camera->transform()->position();
    glm::vec3 viewAxis = camera->transform()->forward();

    if (Light* light = Light::main(world)) {
        frame.lightDirection = light->direction();
        frame.lightColor = glm::vec3(light->color) * light->intensity;
        frame.ambientColor = glm::vec3(light->ambientColor);
    } else {
        frame.lightDirection = glm::normalize(glm::vec3(0.4f, -1.f, 0.6f));
        frame.lightColor = glm::vec3(1);
        frame.ambientColor = glm::vec3(0.45f, 0.47f, 0.52f);
    }

    Frustum frustum(frame.projection * frame.view);
    std::vector<Item> opaque, transparent, shadows;
    for (MeshRenderer* r : world.FindObjectsOfType<MeshRenderer>()) {
        if (!r->isActiveAndEnabled() || r->IsDestroying()) continue;
        std::shared_ptr<const Mesh> mesh = r->resolvedMesh();
        if (!mesh || mesh->indices.empty()) continue;
        std::shared_ptr<const Material> material = r->resolvedMaterial();
        glm::mat4 model = r->transform()->localToWorldMatrix();
        glm::mat3 linear(model);
        float det = glm::determinant(linear);
        if (std::abs(det) < 1e-12f) continue;  // squashed flat: nothing to see
        Bounds wb = TransformBounds(mesh->bounds(), model);
        glm::vec4 color = material->color * r->color;

        if (r->castShadow && RenderSettings::shadowsEnabled) {
            float groundY = std::min(RenderSettings::shadowGroundY, wb.min.y);
            float height = wb.min.y - groundY;
            float fade = RenderSettings::shadowFadeHeight > 0 ? height / RenderSettings::shadowFadeHeight : 0;
            float alpha =
                RenderSettings::shadowOpacity * std::clamp(1.f - fade, 0.f, 1.f) * std::min(color.a, 1.f);
            glm::vec3 size = wb.size();
            float diameter = std::max(size.x, size.z) * RenderSettings::shadowScale;
            if (alpha > 0.002f && diameter > 0) {
                glm::vec3 c = wb.center();
                glm::mat4 sm = glm::translate(glm::mat4(1), glm::vec3(c.x, groundY + 0.002f, c.z)) *
                               glm::scale(glm::mat4(1), glm::vec3(diameter, 1, diameter));
                Item s{ShadowMesh().get(),
                       ShadowMesh(),
                       ShadowMaterial(),
                       MakeInstance(sm, glm::mat3(1), glm::vec4(0, 0, 0, alpha)),
                       0,
                       false};
                shadows.push_back(std::move(s));
            }
        }

        if (!frustum.Visible(wb)) {
            ++frame.culled;
            continue;
        }
        glm::mat3 normalMatrix = glm::transpose(glm::inverse(linear));
        bool isTransparent = material->transparent || color.a < 0.999f;
        float depth = glm::dot(wb.center() - frame.cameraPosition, viewAxis);
        Item item{mesh.get(), std::move(mesh), std::move(material), MakeInstance(model, normalMatrix, color),
                  depth,      det < 0};
        (isTransparent ? transparent : opaque).push_back(std::move(item));
    }

    std::stable_sort(opaque.begin(), opaque.end(), [](const Item& a, const Item& b) {
        if (a.material->id() != b.material->id()) return a.material->id() < b.material->id();
        if (a.meshRaw->id() != b.meshRaw->id()) return a.meshRaw->id() < b.meshRaw->id();
        return a.mirrored < b.mirrored;
    });
    std::stable_sort(transparent.begin(), transparent.end(),
                     [](const Item& a, const Item& b) { return a.depth > b.depth; });

    frame.instances.reserve(opaque.size() + shadows.size() + transparent.size());
    Emit(frame, DrawPass::Opaque, opaque);
    Emit(frame, DrawPass::Shadow, shadows);
    Emit(frame, DrawPass::Transparent, transparent);
    return frame;
}

}  // namespace td
