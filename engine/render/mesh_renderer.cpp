#include "engine/render/mesh_renderer.h"

#include "engine/core/field_codecs.h"
#include "engine/render/render_assets.h"

namespace td {

TD_REGISTER_COMPONENT(MeshRenderer);

std::shared_ptr<const Mesh> MeshRenderer::resolvedMesh() {
    if (!m_meshResolved || m_meshName != mesh) {
        m_meshName = mesh;
        m_meshResolved = true;
        m_mesh = mesh.empty() ? nullptr : RenderAssets::FindMesh(mesh);
    }
    return m_mesh;
}

std::shared_ptr<const Material> MeshRenderer::resolvedMaterial() {
    if (!m_materialResolved || m_materialName != material) {
        m_materialName = material;
        m_materialResolved = true;
        m_material = material.empty() ? nullptr : RenderAssets::FindMaterial(material);
        if (!m_material) m_material = Material::Default();
    }
    return m_material;
}

Bounds TransformBounds(const Bounds& local, const glm::mat4& m) {
    Bounds out;
    for (int i = 0; i < 8; ++i) {
        glm::vec3 corner((i & 1) ? local.max.x : local.min.x, (i & 2) ? local.max.y : local.min.y,
                         (i & 4) ? local.max.z : local.min.z);
        glm::vec3 p = glm::vec3(m * glm::vec4(corner, 1));
        if (i == 0) {
            out.min = out.max = p;
        } else {
            out.min = glm::min(out.min, p);
            out.max = glm::max(out.max, p);
        }
    }
    return out;
}

Bounds MeshRenderer::worldBounds() {
    auto m = resolvedMesh();
    glm::mat4 world = transform()->localToWorldMatrix();
    if (!m) {
        glm::vec3 p(world[3]);
        return {p, p};
    }
    return TransformBounds(m->bounds(), world);
}

}  // namespace td
