// Shape checks shared by the mesh tests: whether a triangle mesh is a closed surface, which
// way its triangles face, how much it encloses.
#pragma once
#include <cmath>
#include <glm/geometric.hpp>
#include <map>
#include <tuple>

#include "engine/render/mesh.h"

namespace td::testing_support {

struct MeshShape {
    glm::dvec3 vectorArea{0};  // sum of triangle area vectors: zero for a closed surface
    double volume = 0;         // enclosed volume (positive when triangles face outwards)
    double area = 0;
    int openEdges = 0;  // edges (welded by position) used an odd number of times
    int edges = 0;
    int facingAgainstNormals = 0;  // triangles whose winding disagrees with their vertex normals
};

inline MeshShape Measure(const Mesh& m) {
    MeshShape s;
    using Key = std::tuple<long, long, long>;
    auto key = [](glm::vec3 p) {
        return Key(std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4));
    };
    std::map<std::pair<Key, Key>, int> edges;
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        uint32_t i[3] = {m.indices[t], m.indices[t + 1], m.indices[t + 2]};
        glm::dvec3 a(m.positions[i[0]]), b(m.positions[i[1]]), c(m.positions[i[2]]);
        glm::dvec3 cr = glm::cross(b - a, c - a);
        s.vectorArea += cr * 0.5;
        s.area += glm::length(cr) * 0.5;
        s.volume += glm::dot(a, glm::cross(b, c)) / 6.0;
        glm::dvec3 n(m.normals[i[0]] + m.normals[i[1]] + m.normals[i[2]]);
        if (glm::length(cr) > 1e-9 && glm::dot(cr, n) <= 0) ++s.facingAgainstNormals;
        for (int e = 0; e < 3; ++e) {
            Key ka = key(m.positions[i[e]]), kb = key(m.positions[i[(e + 1) % 3]]);
            if (kb < ka) std::swap(ka, kb);
            ++edges[{ka, kb}];
        }
    }
    s.edges = int(edges.size());
    for (auto& [k, count] : edges)
        if (count % 2) ++s.openEdges;
    return s;
}

}  // namespace td::testing_support
