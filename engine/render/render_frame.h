// One frame's worth of drawing, built on the CPU from the scene and then handed to the GL
// renderer. Building it is where the renderer's rules live, so they can be tested without GL:
//  - every active, enabled MeshRenderer with a mesh (the world's RenderScene lists them), outside
//    the camera's view culled;
//  - opaque surfaces grouped by (material, mesh): one batch draws all their instances at once;
//  - blob shadows of castShadow renderers, all in one batch, after the opaque surfaces;
//  - transparent surfaces (transparent material, or a tint alpha below 1) last, sorted back to
//    front; neighbours in that order that share material and mesh still share a batch.
#pragma once
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <memory>
#include <vector>

#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace td {

class World;
class Camera;
class RenderScene;

// Per-instance data as the shaders read it.
struct DrawInstance {
    float model[16];  // column-major local-to-world
    float normal[9];  // column-major normal matrix (inverse transpose of the model's 3x3)
    float color[4];   // material colour times tint (linear, 0..1)
};

enum class DrawPass { Opaque, Shadow, Transparent };

struct DrawBatch {
    DrawPass pass = DrawPass::Opaque;
    std::shared_ptr<const Mesh> mesh;
    std::shared_ptr<const Material> material;
    uint32_t firstInstance = 0;
    uint32_t instanceCount = 0;
    bool mirrored = false;  // a negative scale turns the triangles' winding around
};


struct RenderFrame {
    bool hasCamera = false;
    // With no camera in the scene the frame shows the sky colour (start-up, loading).
    glm::vec4 clearColor{0.53f, 0.76f, 0.95f, 1};
    glm::mat4 view{1};
    glm::mat4 projection{1};
    glm::vec3 cameraPosition{0};
    glm::vec3 lightDirection{0, -1, 0};  // the way light travels
    glm::vec3 lightColor{1};
    glm::vec3 ambientColor{0.45f};
    glm::vec3 fogColor{1};
    float fogStart = 0, fogEnd = 0;  // no fog while fogEnd <= fogStart
    std::vector<DrawInstance> instances;
    std::vector<DrawBatch> batches;  // in draw order
    uint32_t culled = 0;             // renderers outside the view

    // Triangles the frame draws (every batch's mesh times its instances).
    uint64_t triangleCount() const;
};

// The frame seen by `camera` (the main camera when null) with the given viewport aspect.
RenderFrame BuildRenderFrame(World& world, Camera* camera, float aspect);
RenderFrame BuildRenderFrame(RenderScene& scene, Camera* camera, float aspect);

// The mesh blob shadows are drawn with: a unit disc-shaped quad lying on y = 0.
std::shared_ptr<const Mesh> ShadowMesh();
std::shared_ptr<const Material> ShadowMaterial();

}  // namespace td
