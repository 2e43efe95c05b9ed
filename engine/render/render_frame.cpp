/*
 * Turns a scene's lists into batches and per-instance data, without any GL call. One walk over the
 * renderers refreshes their draw states, emits blob shadows, culls against the camera's frustum
 * and files the survivors as opaque or transparent in a shared scratch. The opaque ones are then
 * grouped by batch key with a counting sort, the shadows follow as one batch, and the transparent
 * ones are sorted by depth and cut into runs. Key numbers must hold until the last batch is made,
 * so trimming them comes last.
 */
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
#include "engine/render/render_scene.h"

namespace td {
namespace {

// Six view planes taken from the rows of a clip matrix: a point is inside when -w <= x, y, z <= w,
// and each half of that is one plane. They are not normalised, since only the sign of the result
// is used.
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
            // The corner farthest along the plane's normal: if even that one is behind the plane,
            // the whole box is. A box near a frustum corner can pass while being out of view,
            // which costs a draw but loses nothing.
            glm::vec3 far(p.x > 0 ? b.max.x : b.min.x, p.y > 0 ? b.max.y : b.min.y,
                          p.z > 0 ? b.max.z : b.min.z);
            if (p.x * far.x + p.y * far.y + p.z * far.z + p.w < 0) return false;
        }
        return true;
    }
};

void SetInstance(DrawInstance& out, const MeshRenderer::DrawState& d, const glm::vec4& color) {
    std::memcpy(out.model, d.model, sizeof out.model);
    std::memcpy(out.normal, d.normal, sizeof out.normal);
    std::memcpy(out.color, glm::value_ptr(color), sizeof out.color);
}

// A renderer seen this frame, with the batch it goes into.
struct Seen {
    MeshRenderer* renderer;
    const MeshRenderer::DrawState* state;
    uint32_t key;
    bool far;  // drawn with its far mesh
    glm::vec4 color;
};
struct SeenTransparent {
    Seen seen;
    float depth;   // distance along the view axis, for back-to-front order
    uint32_t order;  // place in the walk, so equal depths keep it
};

// Reused from frame to frame (the build runs on the main thread only).
struct Scratch {
    std::vector<Seen> opaque;
    std::vector<SeenTransparent> transparent;
    std::vector<DrawInstance> shadows;
    std::vector<uint32_t> count;       // opaque instances per key
    std::vector<const Seen*> first;  // the first opaque renderer of each key
    std::vector<uint32_t> used;        // keys with opaque instances, in draw order
};
Scratch& TheScratch() {
    static Scratch s;
    return s;
}

DrawBatch MakeBatch(DrawPass pass, const Seen& s, bool mirrored, uint32_t first, uint32_t count) {
    MeshRenderer* r = s.renderer;
    DrawBatch batch;
    batch.pass = pass;
    batch.mesh = s.far ? r->resolvedLodMesh() : r->resolvedMesh();
    batch.material = r->resolvedMaterial();
    batch.mirrored = mirrored;
    batch.firstInstance = first;
    batch.instanceCount = count;
    return batch;
}

}  // namespace

uint64_t RenderFrame::triangleCount() const {
    uint64_t n = 0;
    for (const DrawBatch& b : batches) n += uint64_t(b.mesh ? b.mesh->triangleCount() : 0) * b.instanceCount;
    return n;
}

std::shared_ptr<const Mesh> ShadowMesh() {
    // Made once, so shadow batches of successive frames hold the same pointer and compare equal
    // when the render system looks for an unchanged frame.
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
    return BuildRenderFrame(RenderScene::Of(world), camera, aspect);
}

RenderFrame BuildRenderFrame(RenderScene& scene, Camera* camera, float aspect) {
    RenderFrame frame;
    if (!camera) camera = scene.mainCamera();
    if (!camera) return frame;
    frame.hasCamera = true;
    frame.clearColor = camera->clearColor;
    frame.fogColor = glm::vec3(camera->fogColor);
    frame.fogStart = camera->fogStart;
    frame.fogEnd = camera->fogEnd;
    frame.view = camera->viewMatrix();
    frame.projection = camera->projectionMatrix(aspect);
    frame.cameraPosition = camera->transform()->position();
    const glm::vec3 viewAxis = camera->transform()->forward();

    if (Light* light = scene.mainLight()) {
        frame.lightDirection = light->direction();
        frame.lightColor = glm::vec3(light->color) * light->intensity;
        frame.ambientColor = glm::vec3(light->ambientColor);
    } else {
        frame.lightDirection = glm::normalize(glm::vec3(0.4f, -1.f, 0.6f));
        frame.lightColor = glm::vec3(1);
        frame.ambientColor = glm::vec3(0.45f, 0.47f, 0.52f);
    }

    // Projection times view takes world space to clip space, so the planes come out in world
    // space, like the bounds tested against them.
    const Frustum frustum(frame.projection * frame.view);
    Scratch& sc = TheScratch();
    sc.opaque.clear();
    sc.transparent.clear();
    sc.shadows.clear();
    const bool shadows = RenderSettings::shadowsEnabled;
    const uint32_t generation = scene.keyGeneration();
    for (MeshRenderer* r : scene.renderers()) {
        if (r->IsDestroying()) continue;
        MeshRenderer::DrawState& d = r->UpdateDrawState();
        if (!d.drawable) continue;
        const Bounds& wb = d.bounds;
        const glm::vec4 color = d.material->color * r->color;

        // Done before culling, because a caster outside the view can still have its shadow inside
        // it.
        if (r->castShadow && shadows) {
            // Taking the lower of the two keeps the height from going negative: an object sunk
            // below the ground setting gets its shadow at its own underside.
            float groundY = std::min(RenderSettings::shadowGroundY, wb.min.y);
            float height = wb.min.y - groundY;
            // With a fade height of 4, a box 1 above the ground keeps three quarters of the
            // opacity, and from 4 up it has no shadow. A fade height of 0 or less turns fading off
            // and avoids the division.
            float fade = RenderSettings::shadowFadeHeight > 0 ? height / RenderSettings::shadowFadeHeight : 0;
            float alpha =
                RenderSettings::shadowOpacity * std::clamp(1.f - fade, 0.f, 1.f) * std::min(color.a, 1.f);
            glm::vec3 size = wb.size();
            float diameter = std::max(size.x, size.z) * RenderSettings::shadowScale;
            if (alpha > 0.002f && diameter > 0) {
                // The disc scaled to the footprint, lying at the ground under the box's centre.
                const glm::vec3 c = wb.center();
                // Column-major: the diagonal scales x and z by the diameter, and the last column
                // moves the disc into place. The small lift keeps it from fighting for depth with
                // a ground surface at the same height.
                sc.shadows.push_back(DrawInstance{{diameter, 0, 0, 0, 0, 1, 0, 0, 0, 0, diameter, 0, c.x,
                                                   groundY + 0.002f, c.z, 1},
                                                  {1, 0, 0, 0, 1, 0, 0, 0, 1},
                                                  {0, 0, 0, alpha}});
            }
        }

        if (!frustum.Visible(wb)) {
            ++frame.culled;
            continue;
        }
        if (d.keyGeneration != generation) {
            d.key = scene.KeyIndex(d.material->id(), d.mesh->id(), d.mirrored);
            d.farKey = d.farMesh ? scene.KeyIndex(d.material->id(), d.farMesh->id(), d.mirrored) : d.key;
            d.keyGeneration = generation;
        }
        bool far = false;
        if (d.farMesh) {
            const glm::vec3 toObject = wb.center() - frame.cameraPosition;
            far = glm::dot(toObject, toObject) >= r->lodDistance * r->lodDistance;
        }
        const Seen seen{r, &d, far ? d.farKey : d.key, far, color};
        // The margin keeps an alpha that falls just short of 1 through rounding, such as 0.9995,
        // among the opaque surfaces.
        if (d.material->transparent || color.a < 0.999f) {
            const float depth = glm::dot(wb.center() - frame.cameraPosition, viewAxis);
            sc.transparent.push_back({seen, depth, uint32_t(sc.transparent.size())});
        } else {
            sc.opaque.push_back(seen);
        }
    }

    // Opaque batches by material, then mesh, then winding; in a batch, renderers in the list's order.
    const std::vector<RenderScene::BatchKey>& keys = scene.keys();
    sc.count.assign(keys.size(), 0);
    sc.first.resize(keys.size());
    sc.used.clear();
    for (const Seen& s : sc.opaque)
        if (sc.count[s.key]++ == 0) {
            // Pointers into the opaque list hold from here on because it no longer grows.
            sc.first[s.key] = &s;
            sc.used.push_back(s.key);
        }
    std::sort(sc.used.begin(), sc.used.end(), [&keys](uint32_t a, uint32_t b) {
        const RenderScene::BatchKey& x = keys[a];
        const RenderScene::BatchKey& y = keys[b];
        if (x.material != y.material) return x.material < y.material;
        if (x.mesh != y.mesh) return x.mesh < y.mesh;
        return x.mirrored < y.mirrored;
    });
    // One array for all passes, in draw order: opaque, shadows, transparent. Below, next marks the
    // end of the part handed out so far.
    frame.instances.resize(sc.opaque.size() + sc.shadows.size() + sc.transparent.size());
    frame.batches.reserve(sc.used.size() + 1 + sc.transparent.size());
    uint32_t next = 0;
    // Counts become start offsets: two keys with 3 and 2 instances get batches starting at 0 and
    // 3, and the walk after this loop fills slots 0 to 2 and 3 to 4.
    for (uint32_t k : sc.used) {
        frame.batches.push_back(MakeBatch(DrawPass::Opaque, *sc.first[k], keys[k].mirrored, next, sc.count[k]));
        sc.count[k] = next;  // from here on: where the key's next instance goes
        next += frame.batches.back().instanceCount;
    }
    for (const Seen& s : sc.opaque)
        SetInstance(frame.instances[sc.count[s.key]++], *s.state, s.color);

    if (!sc.shadows.empty()) {
        DrawBatch batch;
        batch.pass = DrawPass::Shadow;
        batch.mesh = ShadowMesh();
        batch.material = ShadowMaterial();
        batch.firstInstance = next;
        batch.instanceCount = uint32_t(sc.shadows.size());
        frame.batches.push_back(std::move(batch));
        std::copy(sc.shadows.begin(), sc.shadows.end(), frame.instances.begin() + next);
        next += uint32_t(sc.shadows.size());
    }

    // Transparent surfaces farthest first; neighbours that share a batch key share a batch.
    std::sort(sc.transparent.begin(), sc.transparent.end(), [](const SeenTransparent& a, const SeenTransparent& b) {
        if (a.depth != b.depth) return a.depth > b.depth;
        // std::sort is not stable; without this, surfaces at equal depth could swap places between
        // frames.
        return a.order < b.order;
    });
    // Each round takes the longest run with one key. Keys A, A, B, A give batches of 2, 1 and 1
    // instances; joining the last A to the first two would draw it before B and blend in the wrong
    // order. The head matches itself, so a run is never empty and the loop moves on.
    for (size_t i = 0; i < sc.transparent.size();) {
        size_t j = i;
        const Seen& head = sc.transparent[i].seen;
        for (; j < sc.transparent.size() && sc.transparent[j].seen.key == head.key; ++j) {
            const Seen& s = sc.transparent[j].seen;
            SetInstance(frame.instances[next + (j - i)], *s.state, s.color);
        }
        frame.batches.push_back(MakeBatch(DrawPass::Transparent, head, keys[head.key].mirrored, next,
                                          uint32_t(j - i)));
        next += uint32_t(j - i);
        i = j;
    }
    // May empty the list that keys refers to, so no key number from this build may be used after
    // it. The sum is an upper bound, as transparent surfaces can share keys.
    scene.TrimKeys(sc.used.size() + sc.transparent.size());
    return frame;
}

}  // namespace td
