// Procedural shapes, centred on the origin, with outward normals and uvs. Their default sizes
// are the usual ones content authors expect: a unit box, a sphere of diameter 1, a capsule and
// a cylinder 2 tall with radius 0.5 along Y, a 10 x 10 plane facing +Y, a unit quad facing -Z
// (towards a camera that looks down +Z).
#pragma once
#include <memory>

#include "engine/render/mesh.h"

namespace td::shapes {

std::shared_ptr<Mesh> Box(const glm::vec3& size = glm::vec3(1));
std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 24, int rings = 16);
std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2.f, int segments = 24, int rings = 16);
std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2.f, int segments = 24);
std::shared_ptr<Mesh> Plane(float size = 10.f, int subdivisions = 10);
std::shared_ptr<Mesh> Quad(float size = 1.f);
// A box whose edges and corners are rounded with the given radius (clamped to half the
// smallest side).
std::shared_ptr<Mesh> RoundedBox(const glm::vec3& size = glm::vec3(1), float radius = 0.1f,
                                 int cornerSegments = 4);

// A coarser copy of a mesh for drawing far away: each connected piece of more than
// `keepBelow` triangles has its vertices merged on a grid of `cells` steps along the piece's
// longest side (positions, normals and uvs averaged), and the triangles that collapse are
// dropped; smaller pieces (a box, a brow) are kept as they are.
std::shared_ptr<Mesh> Coarser(const Mesh& mesh, int cells = 3, size_t keepBelow = 24);

}  // namespace td::shapes
