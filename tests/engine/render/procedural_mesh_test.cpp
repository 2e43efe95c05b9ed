/*
 * Checks the generated shapes by measuring their triangles instead of comparing vertex lists.
 * Solids run through one parameterised test that compares closedness, winding, volume and bounds
 * with the ideal shape, and flat shapes are judged by the direction and size of their summed area.
 * The last tests feed hand-made meshes to Validate and RecalculateNormals.
 */
#include "engine/render/procedural_mesh.h"

#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/constants.hpp>

#include "tests/engine/render/mesh_checks.h"

namespace td {
namespace {

using testing_support::Measure;

// One solid and what it should measure. make is a function, so the mesh is built inside the
// running test and not while the cases are being registered.
struct SolidCase {
    const char* name;
    std::function<std::shared_ptr<Mesh>()> make;
    double volume;     // exact volume of the ideal shape
    double tolerance;  // relative: faceting makes the mesh a little smaller
    glm::vec3 size;    // bounds
};
// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const SolidCase& c, std::ostream* os) {
    *os << c.name;
}

class ClosedShapes : public ::testing::TestWithParam<SolidCase> {};

TEST_P(ClosedShapes, AreClosedOutwardFacingAndTheRightSize) {
    const SolidCase& c = GetParam();
    auto mesh = c.make();
    ASSERT_TRUE(mesh);
    // The streamed part is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(mesh->Validate().empty()) << mesh->Validate().front();
    auto s = Measure(*mesh);
    EXPECT_EQ(s.openEdges, 0) << "the surface has holes";
    EXPECT_NEAR(glm::length(s.vectorArea), 0.0, 1e-4 * s.area);
    EXPECT_EQ(s.facingAgainstNormals, 0) << "triangles wound against their normals would be culled";
    // A mesh with both its winding and its normals flipped passes the checks above; only the sign
    // of the volume gives it away.
    EXPECT_NEAR(s.volume, c.volume, c.volume * c.tolerance) << "a negative volume means inside-out";
    glm::vec3 size = mesh->bounds().size();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(size[i], c.size[i], 1e-4f) << "axis " << i;
    EXPECT_NEAR(glm::length(mesh->bounds().center()), 0.f, 1e-4f);
    // ASSERT stops at the first bad normal, so a broken mesh does not report every vertex.
    for (const glm::vec3& n : mesh->normals) ASSERT_NEAR(glm::length(n), 1.f, 1e-4f);
}

const double kPi = glm::pi<double>();

// A box of size s rounded by r is its inner box grown by a ball of radius r (Steiner).
double RoundedBoxVolume(glm::dvec3 s, double r) {
    // Each side loses r at both ends. The terms are the inner box, six slabs, twelve
    // quarter-cylinder edges and eight corners that make one ball: a unit cube with r = 0.1 gives
    // 0.512 + 0.384 + 0.075 + 0.004, about 0.976.
    glm::dvec3 a = s - 2 * r;
    return a.x * a.y * a.z + 2 * r * (a.x * a.y + a.y * a.z + a.x * a.z) + kPi * r * r * (a.x + a.y + a.z) +
           4.0 / 3 * kPi * r * r * r;
}

// The round shapes have radius 0.5, hence 0.25 for its square and 0.125 for its cube. The capsule
// is 2 tall: a cylinder of length 1 between two half balls, 0.785 + 0.524 = 1.309.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ClosedShapes,
    ::testing::Values(
        SolidCase{"box", [] { return shapes::Box(); }, 1.0, 1e-6, {1, 1, 1}},
        SolidCase{"wide_box",
                  [] {
                      return shapes::Box({4, 0.5f, 2});
                  },
                  4.0,
                  1e-6,
                  {4, 0.5f, 2}},
        SolidCase{"sphere", [] { return shapes::Sphere(); }, 4.0 / 3 * kPi * 0.125, 0.03, {1, 1, 1}},
        SolidCase{"capsule",
                  [] { return shapes::Capsule(); },
                  kPi * 0.25 * 1.0 + 4.0 / 3 * kPi * 0.125,
                  0.03,
                  {1, 2, 1}},
        SolidCase{"cylinder", [] { return shapes::Cylinder(); }, kPi * 0.25 * 2, 0.02, {1, 2, 1}},
        SolidCase{"rounded_box",
                  [] { return shapes::RoundedBox(glm::vec3(1), 0.1f); },
                  RoundedBoxVolume({1, 1, 1}, 0.1),
                  0.01,
                  {1, 1, 1}},
        SolidCase{"rounded_slab",
                  [] {
                      return shapes::RoundedBox({2, 1, 0.5f}, 0.2f, 3);
                  },
                  RoundedBoxVolume({2, 1, 0.5}, 0.2),
                  0.02,
                  {2, 1, 0.5f}}),
    [](const auto& info) { return std::string(info.param.name); });

// Open surfaces have a vector area that is not zero: it points to the side they face, and for a
// flat one its length is the area.
TEST(FlatShapes, FaceTheirDocumentedSide) {
    auto plane = shapes::Plane();
    auto ps = Measure(*plane);
    EXPECT_EQ(ps.facingAgainstNormals, 0);
    // All of the plane's 10 x 10 area faces up.
    EXPECT_NEAR(ps.vectorArea.y, 100.0, 1e-3);
    EXPECT_NEAR(plane->bounds().size().x, 10.f, 1e-5f);

    auto quad = shapes::Quad();
    auto qs = Measure(*quad);
    EXPECT_EQ(qs.facingAgainstNormals, 0);
    EXPECT_NEAR(qs.vectorArea.z, -1.0, 1e-5) << "the quad faces a camera looking down +Z";
}

TEST(MeshValidate, ListsEveryProblem) {
    Mesh m;
    m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m.normals = {{0, 0, 1}};
    m.uvs.assign(3, glm::vec2(0));
    // Two faults at once: four indices are not whole triangles, and 7 is past the three vertices.
    // The uvs match, so they add no problem.
    m.indices = {0, 1, 7, 2};
    auto problems = m.Validate();
    // Fatal, because the lines below index the list.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("multiple of 3"), std::string::npos);
    EXPECT_NE(problems[1].find("1 normals for 3 vertices"), std::string::npos);
    EXPECT_NE(problems[2].find("index 7"), std::string::npos);
}

TEST(MeshNormals, RecalculatedNormalsPointOutOfABox) {
    auto box = shapes::Box();
    Mesh copy;
    // Only positions and indices are copied, so the normals compared below can come from nowhere
    // but the recalculation.
    copy.positions = box->positions;
    copy.indices = box->indices;
    // The 0.99 below also needs each face to have its own corners: a normal averaged over three
    // faces would give only about 0.58.
    copy.RecalculateNormals();
    for (size_t i = 0; i < copy.positions.size(); ++i)
        EXPECT_GT(glm::dot(copy.normals[i], box->normals[i]), 0.99f) << "vertex " << i;
}

}  // namespace
}  // namespace td
