// Mesh: triangle data on the CPU (positions, normals, uvs, 32-bit indices), the same for
// procedural shapes, glyph meshes and ".mesh" files. A mesh is built once and then only read:
// the renderer uploads it the first time it is drawn and keeps the GPU copy for as long as
// the mesh lives.
//
// Winding: in the engine's left-handed space a triangle (a, b, c) faces the side that
// cross(b - a, c - a) points to (clockwise seen from that side); back faces are culled.
#pragma once
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_database.h"

namespace td {

struct Bounds {
    glm::vec3 min{0};
    glm::vec3 max{0};
    glm::vec3 center() const { return (min + max) * 0.5f; }
    glm::vec3 size() const { return max - min; }
};

class Mesh : public Asset {
  public:
    Mesh();
    const char* Kind() const override { return "mesh"; }

    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;  // one per position
    std::vector<glm::vec2> uvs;      // one per position
    std::vector<uint32_t> indices;   // three per triangle

    size_t triangleCount() const { return indices.size() / 3; }
    const Bounds& bounds() const { return m_bounds; }
    // Process-wide unique id; the renderer keys its GPU copies by it.
    uint64_t id() const { return m_id; }

    void RecalculateBounds();
    // Area-weighted smooth normals from the triangles.
    void RecalculateNormals();
    // Every reason the data cannot be drawn (sizes that disagree, indices out of range, NaNs);
    // empty when it is fine.
    std::vector<std::string> Validate() const;

    // Appends another mesh's triangles (used by the builders).
    void Append(const Mesh& other);

  private:
    Bounds m_bounds;
    uint64_t m_id;
};

}  // namespace td
