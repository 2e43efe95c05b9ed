// Where renderers get their meshes and materials. A mesh name is either a built-in shape or an
// asset path of a ".mesh" file; a material name is an asset path of a ".mat" file:
//
//   builtin:box  builtin:sphere  builtin:capsule  builtin:cylinder  builtin:plane  builtin:quad
//   builtin:roundedbox  builtin:digit:7  builtin:glyph:+  (any character, UTF-8)
//   Models/Figure         -> <asset root>/Models/Figure.mesh
//   <any mesh>:low        -> its far-away version (builtin:sphere:low, Models/Figure:low)
//   Materials/Road        -> <asset root>/Materials/Road.mat
//
// Results are cached by name for the process (a failure too, so it is logged once).
// This module registers the asset kinds "mesh" (.mesh) and "material" (.mat).
#pragma once
#include <memory>
#include <string>

#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace td {

class RenderAssets {
  public:
    // nullptr when the name cannot be resolved; the reason is logged once per name and put in
    // *error.
    static std::shared_ptr<const Mesh> FindMesh(const std::string& name, std::string* error = nullptr);
    static std::shared_ptr<const Material> FindMaterial(const std::string& name,
                                                        std::string* error = nullptr);
    // Forgets every cached result (tests that change the asset roots).
    static void ClearCache();
};

// Parses the text of a ".mesh" file; throws std::runtime_error naming the file and the problem.
std::shared_ptr<Mesh> ParseMeshFile(const std::string& text, const std::string& file);

}  // namespace td
