/*
 * Turns a renderer's asset names and transform into the cached state that drawing needs.
 * UpdateDrawState resolves the mesh, the material and the far mesh, compares them and the
 * transform's stamp with what it saw last, and redoes the parts that changed. The resolved getters
 * look an asset up again only when its name differs from the kept one. Enabling and disabling put
 * the renderer on its world's RenderScene and take it off.
 */
#include "engine/render/mesh_renderer.h"

#include <cmath>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/core/field_codecs.h"
#include "engine/render/render_assets.h"
#include "engine/render/render_scene.h"

namespace td {

// An empty name matches a KeptName that has kept nothing yet, which is why the getters also test a
// resolved flag.
bool MeshRenderer::KeptName::Same(const std::string& name) const {
    const size_t n = name.size();
    if (n > kInline) return m_long == name;
    if (n != m_size) return false;
    const char* x = name.data();
    for (size_t i = n; i-- > 0;)  // names share their folders: the ends differ first
        if (x[i] != m_text[i]) return false;
    return true;
}

void MeshRenderer::KeptName::Keep(const std::string& name) {
    if (name.size() > kInline) {
        m_long = name;
        // 48 is a size no inline name can have, so a name of up to 47 characters never matches
        // while a long one is kept.
        m_size = uint8_t(kInline + 1);
    } else {
        std::memcpy(m_text, name.data(), name.size());
        m_size = uint8_t(name.size());
        m_long.clear();
    }
}

MeshRenderer::~MeshRenderer() {
    if (m_scene) m_scene->Remove(this);
}

void MeshRenderer::OnEnable() {
    // The pointer stays set after OnDisable, so enabling again goes back to the same scene.
    if (!m_scene) m_scene = &RenderScene::Of(World::Current());
    m_scene->Add(this);
}

void MeshRenderer::OnDisable() {
    if (m_scene) m_scene->Remove(this);
}

const std::shared_ptr<const Mesh>& MeshRenderer::resolvedMesh() {
    if (!m_meshResolved || !m_meshName.Same(mesh)) {
        // Kept before the lookup and whatever its result, so a missing mesh is not looked up again
        // every frame.
        m_meshName.Keep(mesh);
        m_meshResolved = true;
        m_mesh = mesh.empty() ? nullptr : RenderAssets::FindMesh(mesh);
    }
    return m_mesh;
}

const std::shared_ptr<const Mesh>& MeshRenderer::resolvedLodMesh() {
    if (!m_lodMeshResolved || !m_lodMeshName.Same(lodMesh)) {
        m_lodMeshName.Keep(lodMesh);
        m_lodMeshResolved = true;
        m_lodMesh = lodMesh.empty() ? nullptr : RenderAssets::FindMesh(lodMesh);
        // A far mesh without triangles counts as none.
        if (m_lodMesh && m_lodMesh->indices.empty()) m_lodMesh = nullptr;
    }
    return m_lodMesh;
}

const std::shared_ptr<const Material>& MeshRenderer::resolvedMaterial() {
    if (!m_materialResolved || !m_materialName.Same(material)) {
        m_materialName.Keep(material);
        m_materialResolved = true;
        m_material = material.empty() ? nullptr : RenderAssets::FindMaterial(material);
        if (!m_material) m_material = Material::Default();
    }
    return m_material;
}

Bounds TransformBounds(const Bounds& local, const glm::mat4& m) {
    // The box's centre moves with the matrix; each world half-extent is the sum of the local
    // half-extents along the matrix's columns, taken positive (the eight corners' spread).
    const glm::vec3 c = (local.min + local.max) * 0.5f;
    const glm::vec3 e = (local.max - local.min) * 0.5f;
    const glm::vec3 wc = glm::vec3(m[0]) * c.x + glm::vec3(m[1]) * c.y + glm::vec3(m[2]) * c.z + glm::vec3(m[3]);
    // The absolute values keep min below max under a mirror: x from 0 to 1 scaled by -2 has centre
    // 0.5 and half-extent 0.5, which become -1 and 1, giving -2 to 0.
    const glm::vec3 we =
        glm::abs(glm::vec3(m[0])) * e.x + glm::abs(glm::vec3(m[1])) * e.y + glm::abs(glm::vec3(m[2])) * e.z;
    return {wc - we, wc + we};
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

namespace td {

MeshRenderer::DrawState& MeshRenderer::UpdateDrawState() {
    DrawState& d = m_draw;
    const Mesh* mesh = resolvedMesh().get();
    if (!mesh || mesh->indices.empty()) {
        d.drawable = false;
        d.mesh = mesh;
        d.poseStamp = 0;
        return d;
    }
    const Material* material = resolvedMaterial().get();
    const uint64_t stamp = transform()->worldStamp();
    if (stamp != d.poseStamp || mesh != d.mesh) {
        const glm::mat4 model = transform()->localToWorldMatrix();
        const glm::mat3 linear(model);
        const float det = glm::determinant(linear);
        d.poseStamp = stamp;
        d.drawable = std::abs(det) >= 1e-12f;  // squashed flat: nothing to see
        if (d.drawable) {
            const bool mirrored = det < 0;
            // A flipped winding or another mesh needs another batch; 0 asks for a new number.
            if (mirrored != d.mirrored || mesh != d.mesh) d.keyGeneration = 0;
            d.mirrored = mirrored;
            d.bounds = TransformBounds(mesh->bounds(), model);
            // The inverse transpose keeps normals at right angles to stretched surfaces: a scale
            // of (2, 1, 1) gives the diagonal (0.5, 1, 1). It relies on the determinant test
            // above, as a flat matrix has no inverse.
            const glm::mat3 normal = glm::transpose(glm::inverse(linear));
            std::memcpy(d.model, glm::value_ptr(model), sizeof d.model);
            std::memcpy(d.normal, glm::value_ptr(normal), sizeof d.normal);
        }
        d.mesh = mesh;
    }
    if (material != d.material) {
        d.material = material;
        d.keyGeneration = 0;
    }
    // With a distance of 0 or less the far mesh's name is not resolved at all.
    const Mesh* farMesh = lodDistance > 0 ? resolvedLodMesh().get() : nullptr;
    if (farMesh != d.farMesh) {
        d.farMesh = farMesh;
        d.keyGeneration = 0;
    }
    return d;
}

}  // namespace td
