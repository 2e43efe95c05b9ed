/*
 * Works out bounds and normals from a mesh's positions and indices, checks its arrays against each
 * other and joins meshes. Bounds do not follow edits to the positions, so code that fills the
 * arrays calls RecalculateBounds last; Append does so itself. Normals change only when
 * RecalculateNormals is called or Append copies them in.
 */
#include "engine/render/mesh.h"

#include <atomic>
#include <cmath>
#include <glm/geometric.hpp>

namespace td {

namespace {
// Ids start at 1, and the atomic counter keeps them distinct when meshes are created on several
// threads.
std::atomic<uint64_t> g_nextMeshId{1};
}

Mesh::Mesh() : m_id(g_nextMeshId++) {}

void Mesh::RecalculateBounds() {
    if (positions.empty()) {
        m_bounds = {};
        return;
    }
    // Starting from a real vertex keeps the origin out of the box of a mesh that lies away from
    // it.
    m_bounds.min = m_bounds.max = positions[0];
    for (const glm::vec3& p : positions) {
        m_bounds.min = glm::min(m_bounds.min, p);
        m_bounds.max = glm::max(m_bounds.max, p);
    }
}

void Mesh::RecalculateNormals() {
    normals.assign(positions.size(), glm::vec3(0));
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        // A triangle with an index out of range adds nothing to any normal.
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        // Unnormalised cross product: larger triangles weigh more.
        glm::vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (glm::vec3& n : normals) {
        float len = glm::length(n);
        // A vertex with no triangles, or whose faces cancel out, has no direction to normalise and
        // points up.
        n = len > 1e-12f ? n / len : glm::vec3(0, 1, 0);
    }
}

std::vector<std::string> Mesh::Validate() const {
    std::vector<std::string> problems;
    if (positions.empty()) problems.push_back("it has no vertices");
    if (indices.empty()) problems.push_back("it has no triangles");
    if (indices.size() % 3 != 0)
        problems.push_back("the index count " + std::to_string(indices.size()) + " is not a multiple of 3");
    if (normals.size() != positions.size())
        problems.push_back(std::to_string(normals.size()) + " normals for " +
                           std::to_string(positions.size()) + " vertices");
    if (uvs.size() != positions.size())
        problems.push_back(std::to_string(uvs.size()) + " uvs for " + std::to_string(positions.size()) +
                           " vertices");
    for (size_t i = 0; i < indices.size(); ++i)
        if (indices[i] >= positions.size()) {
            problems.push_back("index " + std::to_string(indices[i]) + " at position " + std::to_string(i) +
                               " is out of range (" + std::to_string(positions.size()) + " vertices)");
            break;
        }
    for (const glm::vec3& p : positions)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            problems.push_back("a vertex position is not a finite number");
            break;
        }
    return problems;
}

void Mesh::Append(const Mesh& other) {
    // Taken before the insert: with 4 vertices here, the other mesh's index 2 becomes 6. Both
    // meshes need one normal and one uv per position, or the appended ones pair with the wrong
    // vertices.
    uint32_t base = uint32_t(positions.size());
    positions.insert(positions.end(), other.positions.begin(), other.positions.end());
    normals.insert(normals.end(), other.normals.begin(), other.normals.end());
    uvs.insert(uvs.end(), other.uvs.begin(), other.uvs.end());
    for (uint32_t i : other.indices) indices.push_back(base + i);
    RecalculateBounds();
}

}  // namespace td
