/*
 * Checks how materials and meshes are found by name, parsed, cached and reported when they are
 * broken. The parse tests hand text straight to the parsers and look at the exception; the
 * AssetRootTest ones write files under a scratch root and go through RenderAssets or a
 * MeshRenderer, where errors end up in the log or an error string. The asset root and the caches
 * are static, so each of those tests swaps them in and out. The low-detail meshes are tested both
 * by name and through shapes::Coarser.
 */
#include "engine/render/render_assets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/install.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/procedural_mesh.h"

namespace td {
namespace {

namespace fs = std::filesystem;

// A scratch asset root for one test; the database's roots and the render caches are put back
// afterwards.
class AssetRootTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallRenderComponents();
        m_previousRoot = AssetDatabase::root();
        // The process id and the test name keep test runs that go on side by side out of each
        // other's files.
        m_dir = fs::temp_directory_path() / ("td_render_assets_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a broken-off run with the same name may have left, so only files written by
        // this test are found.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        AssetDatabase::SetRoot(m_dir.string());
        // Cleared after the root changes, so that a name looked up under the earlier root is not
        // answered from the cache.
        RenderAssets::ClearCache();
    }
    void TearDown() override {
        // The root goes back first, then the cached results from the scratch files are dropped,
        // and last the files themselves are deleted.
        AssetDatabase::SetRoot(m_previousRoot);
        RenderAssets::ClearCache();
        fs::remove_all(m_dir);
    }
    // Creates missing parent folders and returns the full path, which the tests search for in the
    // log.
    std::string Write(const std::string& rel, const std::string& text) {
        fs::path p = m_dir / rel;
        fs::create_directories(p.parent_path());
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // anything loads it.
        std::ofstream(p) << text;
        return p.string();
    }
    fs::path m_dir;
    std::string m_previousRoot;
};

TEST(MaterialParse, ReadsEveryField) {
    // Eight hex digits are read as red, green, blue, alpha: 80 is 128, about 0.502, and 40 is 64,
    // about 0.251.
    auto m = Material::Parse(R"({"color": "#FF800040", "lit": false, "transparent": true})", "a.mat");
    EXPECT_FLOAT_EQ(m->color.r, 1.f);
    EXPECT_NEAR(m->color.g, 128 / 255.f, 1e-6f);
    EXPECT_FLOAT_EQ(m->color.b, 0.f);
    EXPECT_NEAR(m->color.a, 64 / 255.f, 1e-6f);
    EXPECT_FALSE(m->lit);
    EXPECT_TRUE(m->transparent);
    // Three numbers leave alpha at 1, and the fields left out keep their defaults: lit and not
    // transparent.
    auto d = Material::Parse(R"({"color": [0.2, 0.4, 0.6]})", "b.mat");
    EXPECT_EQ(d->color, glm::vec4(0.2f, 0.4f, 0.6f, 1.f));
    EXPECT_TRUE(d->lit);
    EXPECT_FALSE(d->transparent);
}

// A material text that must be refused, and a piece of the message that must say why.
struct BadMaterial {
    const char* text;
    const char* problem;
};
// Prints the text as a quoted, escaped string, so that a failing case can be told by its JSON.
void PrintTo(const BadMaterial& c, std::ostream* os) {
    *os << ::testing::PrintToString(std::string(c.text));
}

class MalformedMaterials : public ::testing::TestWithParam<BadMaterial> {};

TEST_P(MalformedMaterials, NameTheFileAndTheProblem) {
    try {
        Material::Parse(GetParam().text, "Materials/Broken.mat");
        // Reached only if Parse accepted the text. An exception of an unrelated type passes the
        // catch below and is reported by GoogleTest as a failure.
        FAIL() << "no error for " << GetParam().text;
    } catch (const std::runtime_error& e) {
        std::string what = e.what();
        // rfind with position 0 can match only at the start, so the message must begin with the
        // file name.
        EXPECT_EQ(what.rfind("Materials/Broken.mat: ", 0), 0u) << what;
        EXPECT_NE(what.find(GetParam().problem), std::string::npos) << what;
    }
}

// The cases go from text that is not JSON, through a wrong top level, a misspelt key and wrong
// value types, to a well-formed material whose texture cannot be found.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedMaterials,
                         ::testing::Values(BadMaterial{R"({"color": [1, 0, )", "not valid JSON"},
                                           BadMaterial{R"([1, 2, 3])", "must be a JSON object"},
                                           BadMaterial{R"({"colour": [1, 0, 0]})", "unknown key \"colour\""},
                                           BadMaterial{R"({"color": [1, 0]})", "\"color\" must be"},
                                           BadMaterial{R"({"color": "#GG0000"})", "\"color\" must be"},
                                           BadMaterial{R"({"lit": "yes"})", "\"lit\" must be true or false"},
                                           BadMaterial{R"({"texture": "Textures/Nowhere"})",
                                                       "the texture 'Textures/Nowhere' was not found"}));

TEST_F(AssetRootTest, AMalformedMaterialIsLoggedWithItsFileAndTheRendererFallsBack) {
    // The colour is valid, so the unknown key alone must make the whole material be refused.
    std::string file = Write("Materials/Broken.mat", R"({"color": [1, 0, 0], "shiny": true})");
    World world;
    auto* go = GameObject::Create("Sign");
    auto* r = go->AddComponent<MeshRenderer>();
    r->mesh = "builtin:box";
    r->material = "Materials/Broken";
    // Set up before the material is resolved, because that is the call that logs the error.
    ScopedLogCapture log;
    auto used = r->resolvedMaterial();
    EXPECT_EQ(used, Material::Default());
    EXPECT_TRUE(log->Contains(LogLevel::Error, file)) << "the error names the file";
    EXPECT_TRUE(log->Contains(LogLevel::Error, "unknown key \"shiny\""));
    // Fixing the name picks the good material up.
    Write("Materials/Good.mat", R"({"color": [0, 1, 0]})");
    // The renderer must look the new name up and not hold on to the fallback it was given for the
    // old one.
    r->material = "Materials/Good";
    EXPECT_EQ(r->resolvedMaterial()->color, glm::vec4(0, 1, 0, 1));
    EXPECT_TRUE(r->resolvedMesh());
}

TEST_F(AssetRootTest, MaterialTexturesLoadBottomRowFirst) {
    // A 1 x 2 PNG: red on top, blue below.
    const uint8_t pixels[] = {255, 0, 0, 255, 0, 0, 255, 255};
    std::string err;
    fs::create_directories(m_dir / "Textures");
    // The pixels are given top row first, as PNG stores them; the loaded texture must have the
    // rows swapped.
    ASSERT_TRUE(WritePNG((m_dir / "Textures/RedOverBlue.png").string(), 1, 2, pixels, &err)) << err;
    Write("Materials/Flag.mat", R"({"texture": "Textures/RedOverBlue", "lit": false})");
    auto m = RenderAssets::FindMaterial("Materials/Flag", &err);
    ASSERT_TRUE(m) << err;
    ASSERT_TRUE(m->texture);
    // The sizes are fatal checks because the bytes are indexed next: 1 x 2 pixels of 4 bytes make
    // 8.
    ASSERT_EQ(m->texture->width, 1);
    ASSERT_EQ(m->texture->height, 2);
    // Byte 2 is the blue of the first pixel and byte 4 the red of the second; without the swap
    // both would be 0.
    EXPECT_EQ(m->texture->rgba[2], 255) << "the bottom row (blue) comes first";
    EXPECT_EQ(m->texture->rgba[4], 255) << "then the top row (red)";
}

TEST_F(AssetRootTest, MeshFilesLoadWithComputedNormals) {
    // A single triangle facing -Z (towards a camera looking down +Z).
    Write("Models/Tri.mesh", R"({"positions": [[0, 0, 0], [0, 1, 0], [1, 0, 0]], "triangles": [0, 1, 2]})");
    std::string err;
    auto mesh = RenderAssets::FindMesh("Models/Tri", &err);
    ASSERT_TRUE(mesh) << err;
    ASSERT_EQ(mesh->normals.size(), 3u);
    // The edges (0,1,0) and (1,0,0) have the cross product (0,0,-1), so the order of the indices
    // decides the side.
    EXPECT_NEAR(mesh->normals[0].z, -1.f, 1e-6f);
    // The file gives no uvs, yet there must be one for each vertex.
    EXPECT_EQ(mesh->uvs.size(), 3u);
    EXPECT_EQ(mesh->bounds().max, glm::vec3(1, 1, 0));
}

TEST_F(AssetRootTest, MalformedMeshFilesAreLoggedAndDrawNothing) {
    std::string file =
        Write("Models/Bad.mesh", R"({"positions": [[0, 0, 0], [0, 1, 0]], "triangles": [0, 1, 5]})");
    // Capturing starts before the first lookup, since a failed mesh is logged only then.
    ScopedLogCapture log;
    std::string err;
    EXPECT_FALSE(RenderAssets::FindMesh("Models/Bad", &err));
    EXPECT_TRUE(log->Contains(LogLevel::Error, file));
    EXPECT_TRUE(log->Contains(LogLevel::Error, "index 5")) << "the problem is named";
    EXPECT_FALSE(RenderAssets::FindMesh("Models/Missing", &err));
    EXPECT_NE(err.find("'Models/Missing' was not found"), std::string::npos);
    // Each bad name is reported once, however many renderers use it.
    log->Clear();
    // The second lookup fails again but silently. The capture was emptied first, so any line
    // naming the mesh would be new.
    EXPECT_FALSE(RenderAssets::FindMesh("Models/Bad"));
    EXPECT_FALSE(log->Contains("Models/Bad"));
}

// Far-away versions: the round shapes with fewer segments, any other mesh with its vertices merged;
// each keeps the shape's extent, and small pieces (a box, a brow) stay as they are.
TEST_F(AssetRootTest, FarVersionsHaveFewerTrianglesAndTheSameExtent) {
    for (const char* name : {"builtin:sphere", "builtin:capsule", "builtin:cylinder", "builtin:roundedbox"}) {
        std::string err;
        auto full = RenderAssets::FindMesh(name, &err);
        auto low = RenderAssets::FindMesh(std::string(name) + ":low", &err);
        ASSERT_TRUE(full && low) << name << ": " << err;
        // Strictly less than half the triangles, so a version that saves only a little does not
        // pass.
        EXPECT_LT(low->triangleCount() * 2, full->triangleCount()) << name;
        EXPECT_TRUE(low->Validate().empty()) << name;
        const glm::vec3 size = full->bounds().size();
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(low->bounds().size()[a], size[a], 0.25f * size[a]) << name << " axis " << a;
    }
    auto box = RenderAssets::FindMesh("builtin:box:low");
    ASSERT_TRUE(box);
    // A box has nothing to spare, so its :low name must resolve too, with the triangle count
    // unchanged.
    EXPECT_EQ(box->triangleCount(), RenderAssets::FindMesh("builtin:box")->triangleCount());
    // A file: a fine sphere-like piece is merged, a separate box beside it is kept.
    Write("Models/Face.mesh", R"({"positions": [[0, 0, 0], [0, 1, 0], [1, 0, 0]], "triangles": [0, 1, 2]})");
    ScopedLogCapture log;
    std::string err;
    // The error quotes the name without the :low suffix, which is the name of the file to look
    // for.
    EXPECT_FALSE(RenderAssets::FindMesh("Models/Missing:low", &err));
    EXPECT_NE(err.find("'Models/Missing' was not found"), std::string::npos) << err;
    auto tri = RenderAssets::FindMesh("Models/Face:low", &err);
    ASSERT_TRUE(tri) << err;
    EXPECT_EQ(tri->triangleCount(), 1u) << "a piece below the size that is merged stays whole";
}

TEST(CoarserMesh, MergesLargePiecesAndKeepsSmallOnes) {
    Mesh both;
    both.Append(*shapes::Sphere(0.5f, 24, 16));
    auto brow = shapes::Box(glm::vec3(0.3f, 0.05f, 0.05f));
    // Moved by 2 in x, the box spans 1.85 to 2.15 and is clear of the sphere, which ends at 0.5,
    // so the two are separate pieces. A shift leaves the normals valid.
    for (auto& p : brow->positions) p += glm::vec3(2, 0, 0);
    both.Append(*brow);
    auto low = shapes::Coarser(both);
    const size_t full = both.triangleCount();
    EXPECT_LT(low->triangleCount(), full / 4);
    // The sphere must keep at least 8 triangles, as many as an octahedron has, and not collapse to
    // a flat or empty piece.
    EXPECT_GE(low->triangleCount(), brow->triangleCount() + 8) << "the brow is whole, the sphere still a solid";
    // 2 plus half of the width 0.3 gives 2.15; a merged corner would have moved inwards.
    EXPECT_NEAR(low->bounds().max.x, 2.15f, 1e-5f) << "the brow's corners did not move";
}

TEST(MeshFileParse, RejectsDataThatDisagrees) {
    // True only if the parser throws and its message holds the given piece. Text that is accepted
    // yields false, so the expectation fails.
    auto fails = [](const std::string& text, const std::string& problem) {
        try {
            ParseMeshFile(text, "m.mesh");
        } catch (const std::runtime_error& e) {
            return std::string(e.what()).find(problem) != std::string::npos;
        }
        return false;
    };
    EXPECT_TRUE(fails(R"({"positions": [[0, 0, 0]]})", "\"triangles\" is missing"));
    EXPECT_TRUE(
        fails(R"({"positions": [[0, 0]], "triangles": []})", "\"positions\"[0] must be an array of 3"));
    // A negative index must be refused as such, not wrapped round to a huge unsigned one.
    EXPECT_TRUE(
        fails(R"({"positions": [[0,0,0],[1,0,0],[0,1,0]], "triangles": [0, 1, -2]})", "whole number"));
    EXPECT_TRUE(
        fails(R"({"positions": [[0,0,0],[1,0,0],[0,1,0]], "normals": [[0,0,1]], "triangles": [0, 1, 2]})",
              "1 normals for 3 vertices"));
    EXPECT_TRUE(fails(R"({"positions": [], "triangles": [], "faces": []})", "unknown key \"faces\""));
}

}  // namespace
}  // namespace td
