/*
 * Builds meshes from formulas and makes coarser copies of existing ones. Each shape feeds vertices
 * to a Builder, mostly through Grid, which joins a lattice of them into quads, or Revolve, which
 * sweeps a profile of rings around Y. Builder::Triangle settles the winding from the vertex
 * normals, so the shapes may list corners in either direction but must give outward normals. Done
 * computes the bounds and hands over the mesh. Coarser works apart from the Builder: it groups
 * vertices into clusters and rebuilds the triangles between them.
 */
#include "engine/render/procedural_mesh.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

namespace td::shapes {
namespace {

// Collects one mesh. Vertex keeps positions, normals and uvs the same length and returns the index
// that Triangle and Quad take, so vertices must be added before the triangles that use them.
struct Builder {
    std::shared_ptr<Mesh> mesh = std::make_shared<Mesh>();

    uint32_t Vertex(const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv) {
        mesh->positions.push_back(p);
        mesh->normals.push_back(n);
        mesh->uvs.push_back(uv);
        return uint32_t(mesh->positions.size() - 1);
    }
    // Adds the triangle facing the way its vertex normals point; degenerate ones (the poles of
    // a sphere) are dropped.
    void Triangle(uint32_t a, uint32_t b, uint32_t c) {
        const auto& p = mesh->positions;
        const auto& n = mesh->normals;
        glm::vec3 face = glm::cross(p[b] - p[a], p[c] - p[a]);
        // The cross product's squared length is four times the squared area, so this drops
        // triangles whose corners coincide or lie on a line.
        if (glm::dot(face, face) < 1e-14f) return;
        // Swapping two corners turns the winding round when the face points against the sum of its
        // normals.
        if (glm::dot(face, n[a] + n[b] + n[c]) < 0) std::swap(b, c);
        mesh->indices.insert(mesh->indices.end(), {a, b, c});
    }
    // The corners go around the quad in order, and the split runs from a to c. Where two corners
    // coincide, as at a pole, one half is dropped and the other still closes the surface.
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
    std::shared_ptr<Mesh> Done() {
        mesh->RecalculateBounds();
        return mesh;
    }
};

// A grid of rows x cols vertices from at(i, j); neighbouring vertices form quads.
template <class F>
void Grid(Builder& b, int rows, int cols, F&& at) {
    // Vertices added earlier stay untouched, so a box can add one grid per face. The callback must
    // add exactly one vertex per call, because the indices below are computed from the row and
    // column alone.
    uint32_t first = uint32_t(b.mesh->positions.size());
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) at(i, j);
    for (int i = 0; i + 1 < rows; ++i)
        for (int j = 0; j + 1 < cols; ++j) {
            // With 3 columns and first at 0, the first quad is 0, 1, 4, 3.
            uint32_t v00 = first + uint32_t(i * cols + j), v01 = v00 + 1;
            uint32_t v10 = v00 + uint32_t(cols), v11 = v10 + 1;
            b.Quad(v00, v01, v11, v10);
        }
}

// The six faces of a box: normal and two in-face axes.
struct Face {
    glm::vec3 n, u, v;
};
// For the two Y faces the cross product of u and v points against n; Triangle's swap puts their
// winding right.
const Face kFaces[6] = {
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
};

// Rings of a sphere-like surface of revolution around Y: ring i has height y(i) and radius
// r(i) with normal ny(i)/nr(i) components.
struct Ring {
    float y, radius;
    glm::vec2 normal;  // (radial, vertical)
    float v;
};

// Uses segments + 1 columns: the last one lies on the first but has u = 1 instead of 0. Sharing
// the first column would run the whole texture backwards across the last segment. The count must
// not be 0, as it divides the angle.
void Revolve(Builder& b, const std::vector<Ring>& rings, int segments) {
    Grid(b, int(rings.size()), segments + 1, [&](int i, int j) {
        float phi = glm::two_pi<float>() * float(j) / float(segments);
        float c = std::cos(phi), s = std::sin(phi);
        const Ring& r = rings[size_t(i)];
        b.Vertex({r.radius * c, r.y, r.radius * s},
                 glm::normalize(glm::vec3(r.normal.x * c, r.normal.y, r.normal.x * s)),
                 {float(j) / float(segments), r.v});
    });
}

}  // namespace

// Corners are not shared between faces, since each face needs its own normal: 6 faces of 4
// vertices give 24 vertices and 12 triangles.
std::shared_ptr<Mesh> Box(const glm::vec3& size) {
    Builder b;
    glm::vec3 h = size * 0.5f;
    for (const Face& f : kFaces) {
        glm::vec3 c = f.n * h;
        // The products are per component, so for a size of (2, 4, 6) the +X face has its centre at
        // (1, 0, 0) and the axes (0, 0, -3) and (0, 2, 0).
        glm::vec3 u = f.u * h, v = f.v * h;
        uint32_t i0 = b.Vertex(c - u - v, f.n, {0, 0});
        uint32_t i1 = b.Vertex(c + u - v, f.n, {1, 0});
        uint32_t i2 = b.Vertex(c + u + v, f.n, {1, 1});
        uint32_t i3 = b.Vertex(c - u + v, f.n, {0, 1});
        b.Quad(i0, i1, i2, i3);
    }
    return b.Done();
}

// Rings run from the top pole (v = 1) to the bottom one (v = 0), each pole being a full ring of
// radius 0. The defaults give 17 rings of 25 vertices, and 768 triangles less the 48 without area
// at the poles, so 720.
std::shared_ptr<Mesh> Sphere(float radius, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    Builder b;
    std::vector<Ring> rs;
    for (int i = 0; i <= rings; ++i) {
        float theta = glm::pi<float>() * float(i) / float(rings);
        float s = std::sin(theta), c = std::cos(theta);
        rs.push_back({radius * c, radius * s, {s, c}, 1.f - float(i) / float(rings)});
    }
    Revolve(b, rs, segments);
    return b.Done();
}

std::shared_ptr<Mesh> Capsule(float radius, float height, int segments, int rings) {
    segments = std::max(segments, 3);
    int half = std::max(rings / 2, 1);
    // Half the length of the straight part. A height below twice the radius gives 0 and so a plain
    // sphere.
    float body = std::max(height * 0.5f - radius, 0.f);
    Builder b;
    std::vector<Ring> rs;
    float total = 2 * body + 2 * radius;
    auto addRing = [&](float theta, float offset) {
        float s = std::sin(theta), c = std::cos(theta);
        float y = radius * c + offset;
        // v follows the height, so the texture is not squeezed into the caps: with the default
        // sizes a ring at y = 0.5 gets (0.5 + 1) / 2 = 0.75. The test covers a capsule of no size.
        rs.push_back({y, radius * s, {s, c}, total > 0 ? (y + total * 0.5f) / total : 0.f});
    };
    for (int i = 0; i <= half; ++i) addRing(glm::half_pi<float>() * float(i) / float(half), body);
    // The equator is added twice, at +body and at -body, and the strip between the two rings is
    // the straight wall. When body is 0 the rings coincide and the strip's triangles are dropped.
    for (int i = 0; i <= half; ++i) addRing(glm::half_pi<float>() * (1.f + float(i) / float(half)), -body);
    Revolve(b, rs, segments);
    return b.Done();
}

std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    Builder b;
    float h = height * 0.5f;
    Revolve(b, {{h, radius, {1, 0}, 1}, {-h, radius, {1, 0}, 0}}, segments);
    // The caps have rim vertices of their own, with vertical normals, so the shading breaks
    // sharply at the edge. Both caps list their triangles in the same order and rely on Triangle
    // to turn one of them.
    for (float side : {1.f, -1.f}) {
        glm::vec3 n(0, side, 0);
        uint32_t centre = b.Vertex({0, side * h, 0}, n, {0.5f, 0.5f});
        uint32_t first = uint32_t(b.mesh->positions.size());
        for (int j = 0; j <= segments; ++j) {
            float phi = glm::two_pi<float>() * float(j) / float(segments);
            float c = std::cos(phi), s = std::sin(phi);
            b.Vertex({radius * c, side * h, radius * s}, n, {0.5f + 0.5f * c, 0.5f + 0.5f * s});
        }
        for (int j = 0; j < segments; ++j) b.Triangle(centre, first + uint32_t(j), first + uint32_t(j) + 1);
    }
    return b.Done();
}

// Neighbouring squares share vertices: 10 subdivisions give 121 vertices and 200 triangles.
std::shared_ptr<Mesh> Plane(float size, int subdivisions) {
    subdivisions = std::max(subdivisions, 1);
    Builder b;
    int n = subdivisions + 1;
    Grid(b, n, n, [&](int i, int j) {
        float u = float(j) / float(subdivisions), v = float(i) / float(subdivisions);
        b.Vertex({(u - 0.5f) * size, 0, (v - 0.5f) * size}, {0, 1, 0}, {u, v});
    });
    return b.Done();
}

std::shared_ptr<Mesh> Quad(float size) {
    Builder b;
    float h = size * 0.5f;
    glm::vec3 n(0, 0, -1);
    uint32_t a = b.Vertex({-h, -h, 0}, n, {0, 0});
    uint32_t c = b.Vertex({h, -h, 0}, n, {1, 0});
    uint32_t d = b.Vertex({h, h, 0}, n, {1, 1});
    uint32_t e = b.Vertex({-h, h, 0}, n, {0, 1});
    b.Quad(a, c, d, e);
    return b.Done();
}

// Lays a grid over each face of the sharp box, then pulls every point onto the rounded surface.
// The size must be above 0 on each axis, since the clamp needs an upper limit of at least 0 and
// the uvs divide by the half sizes.
std::shared_ptr<Mesh> RoundedBox(const glm::vec3& size, float radius, int cornerSegments) {
    glm::vec3 h = size * 0.5f;
    float r = std::clamp(radius, 0.f, std::min({h.x, h.y, h.z}));
    int segs = std::max(cornerSegments, 1);
    glm::vec3 inner = h - glm::vec3(r);
    // Sample positions along one face axis in [-1, 1] (scaled by the half size later): the
    // two rounded strips get segs steps each, following the arc, the flat middle one step.
    auto axisSamples = [&](float half) {
        // For a half size of 0.5, a radius of 0.1 and 4 segments, the samples run from -0.5 to
        // -0.4 and from 0.4 to 0.5, five in each strip. With a radius of 0 each strip shrinks to a
        // single place, and Triangle drops the quads without area.
        std::vector<float> s;
        float in = half - r;
        for (int k = 0; k <= segs; ++k) {
            float a = glm::half_pi<float>() * float(k) / float(segs);
            s.push_back(-in - r * std::cos(a));
        }
        for (int k = 0; k <= segs; ++k) {
            float a = glm::half_pi<float>() * float(k) / float(segs);
            float x = in + r * std::sin(a);
            if (k == 0 && in <= 0) continue;  // the flat middle has no width
            s.push_back(x);
        }
        return s;
    };
    Builder b;
    for (const Face& f : kFaces) {
        float hu = glm::dot(glm::abs(f.u), h), hv = glm::dot(glm::abs(f.v), h),
              hn = glm::dot(glm::abs(f.n), h);
        std::vector<float> su = axisSamples(hu), sv = axisSamples(hv);
        Grid(b, int(sv.size()), int(su.size()), [&](int i, int j) {
            glm::vec3 p = f.n * hn + f.u * su[size_t(j)] + f.v * sv[size_t(i)];
            // The nearest point of the inner box, which is smaller by r on every side. The surface
            // lies r away from it: a corner at (0.5, 0.5, 0.5) with r = 0.1 has its core at (0.4,
            // 0.4, 0.4) and ends near 0.458 on each axis, while points over the flat middle stay
            // where they are.
            glm::vec3 core = glm::clamp(p, -inner, inner);
            glm::vec3 d = p - core;
            glm::vec3 n = glm::length(d) > 1e-6f ? glm::normalize(d) : f.n;
            glm::vec3 pos = r > 0 ? core + n * r : p;
            b.Vertex(pos, n, {(su[size_t(j)] / hu + 1) * 0.5f, (sv[size_t(i)] / hv + 1) * 0.5f});
        });
    }
    return b.Done();
}

// Finds the connected pieces, gives each vertex a cluster, averages the clusters into new vertices
// and rewrites the triangles. The indices must be in range, as they are used unchecked. Pieces are
// joined by shared indices, not by equal positions, so a Box counts as six pieces of two triangles
// and keeps its shape by default.
std::shared_ptr<Mesh> Coarser(const Mesh& mesh, int cells, size_t keepBelow) {
    const size_t nv = mesh.positions.size();
    const size_t nt = mesh.indices.size() / 3;
    // Pieces: vertices joined by triangles.
    std::vector<uint32_t> piece(nv);
    for (uint32_t i = 0; i < nv; ++i) piece[i] = i;
    // Follows the links up to the piece's root and shortens the path on the way.
    auto find = [&](uint32_t a) {
        while (piece[a] != a) a = piece[a] = piece[piece[a]];
        return a;
    };
    for (size_t t = 0; t < nt; ++t) {
        uint32_t a = find(mesh.indices[3 * t]);
        piece[find(mesh.indices[3 * t + 1])] = a;
        piece[find(mesh.indices[3 * t + 2])] = a;
    }
    std::map<uint32_t, size_t> triangles;
    std::map<uint32_t, Bounds> box;
    // Counted once all links are made, since a root can still change while pieces are being
    // joined.
    for (size_t t = 0; t < nt; ++t) ++triangles[find(mesh.indices[3 * t])];
    for (uint32_t i = 0; i < nv; ++i) {
        auto [it, fresh] = box.try_emplace(find(i), Bounds{mesh.positions[i], mesh.positions[i]});
        if (!fresh) {
            it->second.min = glm::min(it->second.min, mesh.positions[i]);
            it->second.max = glm::max(it->second.max, mesh.positions[i]);
        }
    }
    // Each vertex goes to a cluster: its own, or its grid cell's in a large piece.
    struct Sum {
        glm::vec3 position{0}, normal{0};
        glm::vec2 uv{0};
        float count = 0;
    };
    std::vector<Sum> sums;
    std::map<std::tuple<uint32_t, int, int, int>, uint32_t> cellCluster;
    std::vector<uint32_t> cluster(nv);
    const int steps = std::max(cells, 1);
    for (uint32_t i = 0; i < nv; ++i) {
        const uint32_t p = find(i);
        auto tri = triangles.find(p);
        uint32_t c;
        // A vertex that no triangle uses has no count here and is kept on its own.
        if (tri == triangles.end() || tri->second <= keepBelow) {
            c = uint32_t(sums.size());
            sums.emplace_back();
        } else {
            const Bounds& b = box[p];
            const glm::vec3 size = b.size();
            const float cell = std::max({size.x, size.y, size.z}) / float(steps);
            const glm::vec3 at = cell > 0 ? (mesh.positions[i] - b.min) / cell : glm::vec3(0);
            // The piece is part of the key, so pieces that touch do not merge. On a side 3 long
            // with 3 steps a cell is 1 wide, and the vertex at the far end, at 3, is held in cell
            // 2 instead of opening a fourth.
            auto key = std::make_tuple(p, std::min(int(at.x), steps - 1), std::min(int(at.y), steps - 1),
                                       std::min(int(at.z), steps - 1));
            // The number offered is the next free cluster, so a fresh cell must add its Sum at
            // once to keep the two in step.
            auto [it, fresh] = cellCluster.try_emplace(key, uint32_t(sums.size()));
            if (fresh) sums.emplace_back();
            c = it->second;
        }
        cluster[i] = c;
        Sum& s = sums[c];
        s.position += mesh.positions[i];
        if (i < mesh.normals.size()) s.normal += mesh.normals[i];
        if (i < mesh.uvs.size()) s.uv += mesh.uvs[i];
        s.count += 1;
    }
    auto out = std::make_shared<Mesh>();
    for (const Sum& s : sums) {
        // A cluster is created for a vertex that is added to it straight away, so the count is at
        // least 1.
        out->positions.push_back(s.position / s.count);
        const float len = glm::length(s.normal);
        out->normals.push_back(len > 1e-6f ? s.normal / len : glm::vec3(0, 1, 0));
        out->uvs.push_back(s.uv / s.count);
    }
    for (size_t t = 0; t < nt; ++t) {
        const uint32_t a = cluster[mesh.indices[3 * t]], b = cluster[mesh.indices[3 * t + 1]],
                       c = cluster[mesh.indices[3 * t + 2]];
        // Two corners in one cluster leave no area. The others keep their corner order, and with
        // it their winding.
        if (a == b || b == c || a == c) continue;
        out->indices.insert(out->indices.end(), {a, b, c});
    }
    out->RecalculateBounds();
    return out;
}

}  // namespace td::shapes
