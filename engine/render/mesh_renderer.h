// MeshRenderer: draws a mesh with a material at its object's transform. The mesh and the
// material are named (render_assets.h lists the names) and resolved on first use and again
// whenever a name changes, so swapping a skin is `renderer->material = "Materials/Skin3"`.
// `color` multiplies the material's colour: without a material (or with a white one) it is the
// colour that shows; white leaves a material as it is; an alpha below 1 makes the surface blend
// like a transparent material. Colour tracks of animations write it (ColorTarget).
// `castShadow` puts a soft blob shadow on the ground under the object.
//
// A name that cannot be resolved is logged once: a missing mesh draws nothing, a missing or
// malformed material falls back to the neutral default material.
//
// An enabled renderer on an active object is listed in its world's RenderScene, which the frame
// build walks; what the build works out from the transform (matrices, the world box) is kept in
// the renderer and only worked out again after the object moved or its mesh changed.
#pragma once
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>

#include "engine/anim/color_target.h"
#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace td {

class RenderScene;

class MeshRenderer : public Component, public ColorTarget {
    TD_COMPONENT(MeshRenderer, Component)
  public:
    std::string mesh;
    std::string material;
    glm::vec4 color{1};
    bool castShadow = false;
    // Level of detail: at lodDistance or farther from the camera (to the centre of the object's
    // box), lodMesh is drawn instead of mesh ("" or a distance of 0: always mesh). Culling, the
    // blob shadow and the drawing order still go by mesh.
    std::string lodMesh;
    float lodDistance = 0.f;

    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("mesh", &MeshRenderer::mesh)("material", &MeshRenderer::material)("color", &MeshRenderer::color)(
            "castShadow", &MeshRenderer::castShadow)("lodMesh", &MeshRenderer::lodMesh)("lodDistance",
                                                                                      &MeshRenderer::lodDistance);
    }

    ~MeshRenderer() override;
    void OnEnable() override;
    void OnDisable() override;
    void SetColor(const glm::vec4& rgba) override { color = rgba; }
    glm::vec4* ColorStore() override { return &color; }

    // The resolved mesh (nullptr: nothing to draw), far mesh (nullptr: none) and material (never
    // null).
    const std::shared_ptr<const Mesh>& resolvedMesh();
    const std::shared_ptr<const Mesh>& resolvedLodMesh();
    const std::shared_ptr<const Material>& resolvedMaterial();
    // The world-space box around the mesh (empty at the object's position without a mesh).
    Bounds worldBounds();

    // What the frame build needs of this renderer, kept between frames.
    struct DrawState {
        bool drawable = false;  // a mesh with triangles, not squashed flat
        bool mirrored = false;  // a negative scale: the triangles' winding turns around
        float model[16];        // column-major local-to-world
        float normal[9];        // column-major normal matrix
        Bounds bounds;          // the mesh's box in the world
        // The batch of the mesh (and of the far mesh) in the render scene's numbering.
        uint32_t key = 0, farKey = 0;
        uint32_t keyGeneration = 0;  // 0: to be numbered again
        // What the state was worked out for.
        uint64_t poseStamp = 0;
        const Mesh* mesh = nullptr;
        const Mesh* farMesh = nullptr;
        const Material* material = nullptr;
    };
    // The state brought up to date with the transform, the mesh and the material. Not drawable
    // without a mesh (the material is then not resolved).
    DrawState& UpdateDrawState();

  private:
    friend class RenderScene;
    static constexpr uint32_t kNotListed = ~uint32_t(0);
    RenderScene* m_scene = nullptr;     // the world's list, once enabled there
    uint32_t m_sceneIndex = kNotListed;  // where in it
    DrawState m_draw;

    // A name as it was resolved, kept in the renderer itself: the build compares three names a
    // renderer and frame, and a second string on the heap would cost a cache miss each time.
    class KeptName {
      public:
        bool Same(const std::string& name) const;
        void Keep(const std::string& name);

      private:
        static constexpr size_t kInline = 47;
        char m_text[kInline];
        uint8_t m_size = 0;
        std::string m_long;  // names longer than kInline
    };
    KeptName m_meshName;
    KeptName m_lodMeshName;
    KeptName m_materialName;
    bool m_meshResolved = false;
    bool m_lodMeshResolved = false;
    bool m_materialResolved = false;
    std::shared_ptr<const Mesh> m_mesh;
    std::shared_ptr<const Mesh> m_lodMesh;
    std::shared_ptr<const Material> m_material;
};

// The box around `local` after `m` (the eight corners transformed).
Bounds TransformBounds(const Bounds& local, const glm::mat4& m);

}  // namespace td
