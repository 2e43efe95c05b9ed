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

class MeshRenderer : public Component, public ColorTarget {
    TD_COMPONENT(MeshRenderer, Component)
  public:
    std::string mesh;
    std::string material;
    glm::vec4 color{1};
    bool castShadow = false;

    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("mesh", &MeshRenderer::mesh)("material", &MeshRenderer::material)("color", &MeshRenderer::color)(
            "castShadow", &MeshRenderer::castShadow);
    }

    void SetColor(const glm::vec4& rgba) override { color = rgba; }

    // The resolved mesh (nullptr: nothing to draw) and material (never null).
    std::shared_ptr<const Mesh> resolvedMesh();
    std::shared_ptr<const Material> resolvedMaterial();
    // The world-space box around the mesh (empty at the object's position without a mesh).
    Bounds worldBounds();

  private:
    std::string m_meshName;
    std::string m_materialName;
    bool m_meshResolved = false;
    bool m_materialResolved = false;
    std::shared_ptr<const Mesh> m_mesh;
    std::shared_ptr<const Material> m_material;
};

// The box around `local` after `m` (the eight corners transformed).
Bounds TransformBounds(const Bounds& local, const glm::mat4& m);

}  // namespace td
