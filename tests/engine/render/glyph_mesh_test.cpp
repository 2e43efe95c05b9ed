/*
 * Checks the extruded glyph meshes and the lookups that lead to them. Each sampled character is
 * decoded from UTF-8, fetched from GlyphMeshes and measured with Measure for closedness, winding
 * and volume, while two local helpers look at the cap facing -Z alone for its area and the points
 * it covers. Further tests cover advances, the error for a missing font, the builtin: mesh names
 * and DecodeUtf8. The font path is static state shared by the tests, so the test that changes it
 * puts it back before it checks its results.
 */
#include "engine/render/glyph_mesh.h"

#include <gtest/gtest.h>

#include "engine/render/render_assets.h"
#include "tests/engine/render/mesh_checks.h"

namespace td {
namespace {

using testing_support::Measure;

// Whether (x, y) lies under one of the triangles of the cap that faces -Z.
bool FrontCapCovers(const Mesh& m, float x, float y) {
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const uint32_t* i = &m.indices[t];
        // All three normals must point within about 8 degrees of -Z (cosine 0.99), which leaves
        // out the side walls and the back cap.
        if (m.normals[i[0]].z > -0.99f || m.normals[i[1]].z > -0.99f || m.normals[i[2]].z > -0.99f) continue;
        glm::vec2 a(m.positions[i[0]]), b(m.positions[i[1]]), c(m.positions[i[2]]), p(x, y);
        // Twice the signed area of the triangle u, v, q: positive when q lies to the left of u to
        // v. For u (0,0), v (1,0), q (0,1) it is 1.
        auto side = [](glm::vec2 u, glm::vec2 v, glm::vec2 q) {
            return (v.x - u.x) * (q.y - u.y) - (v.y - u.y) * (q.x - u.x);
        };
        float d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
        // Only mixed signs put the point outside, so either winding works, and a point exactly on
        // an edge (a zero) counts as covered.
        bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
        if (!(neg && pos)) return true;
    }
    return false;
}

double FrontCapArea(const Mesh& m) {
    double area = 0;
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const uint32_t* i = &m.indices[t];
        if (m.normals[i[0]].z > -0.99f) continue;
        glm::dvec3 a(m.positions[i[0]]), b(m.positions[i[1]]), c(m.positions[i[2]]);
        // For a (0,0), b (0,1), c (1,0) the cross product has z = -1, which adds 0.5. A cap
        // triangle wound the other way subtracts, so the sum checks the winding too.
        area -= glm::cross(b - a, c - a).z * 0.5;  // facing -Z: negative z
    }
    return area;
}

class GlyphSolids : public ::testing::TestWithParam<std::string> {};

TEST_P(GlyphSolids, AreClosedSolidsInTheDocumentedBox) {
    size_t len = 0;
    char32_t cp = DecodeUtf8(GetParam(), &len);
    // The parameter must be one whole character: the multiplication sign takes two bytes, the
    // others one.
    ASSERT_EQ(len, GetParam().size());
    std::string error;
    auto mesh = GlyphMeshes::Get(cp, &error);
    ASSERT_TRUE(mesh) << error;
    // Four triangles make a tetrahedron, the smallest closed solid, so a glyph must have more.
    ASSERT_GT(mesh->triangleCount(), 4u);
    EXPECT_TRUE(mesh->Validate().empty());

    auto s = Measure(*mesh);
    EXPECT_EQ(s.openEdges, 0) << "the extruded glyph has holes in its surface";
    EXPECT_EQ(s.facingAgainstNormals, 0);
    EXPECT_NEAR(glm::length(s.vectorArea), 0.0, 1e-4 * s.area);
    double cap = FrontCapArea(*mesh);
    EXPECT_GT(cap, 0.01) << "the front cap must face -Z, towards a camera looking down +Z";
    // The volume is summed from signed tetrahedra over the whole surface, so it checks the walls
    // and the back cap against the front cap's area.
    EXPECT_NEAR(s.volume, cap * GlyphMeshes::kDepth, cap * GlyphMeshes::kDepth * 0.01)
        << "the solid is its cap pushed through the depth";

    // The glyph is centred on x = 0, so it may reach half its advance to each side, with 0.02 to
    // spare.
    float half = GlyphMeshes::Advance(cp) * 0.5f;
    const Bounds& b = mesh->bounds();
    EXPECT_GE(b.min.x, -half - 0.02f);
    EXPECT_LE(b.max.x, half + 0.02f);
    EXPECT_GE(b.min.y, -0.65f);
    EXPECT_LE(b.max.y, 0.55f);
    EXPECT_NEAR(b.min.z, -GlyphMeshes::kDepth / 2, 1e-5f);
    EXPECT_NEAR(b.max.z, GlyphMeshes::kDepth / 2, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(DigitsAndSigns, GlyphSolids,
                         ::testing::Values("0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "+", "-", "x",
                                           "/", "?", "\u00D7"),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // signs are spelt out. A sign added to the values needs its own line
                             // here: it would otherwise also be called "times", and duplicate
                             // names are rejected.
                             const std::string& s = info.param;
                             if (s[0] >= '0' && s[0] <= '9') return "digit_" + s;
                             if (s == "+") return std::string("plus");
                             if (s == "-") return std::string("minus");
                             if (s == "x") return std::string("letter_x");
                             if (s == "/") return std::string("slash");
                             if (s == "?") return std::string("question");
                             return std::string("times");
                         });

TEST(GlyphLayout, DigitsAreOneUnitTallCentredAndEquallyWide) {
    auto zero = GlyphMeshes::Get('0');
    ASSERT_TRUE(zero);
    EXPECT_NEAR(zero->bounds().min.y, -0.5f, 1e-4f);
    EXPECT_NEAR(zero->bounds().max.y, 0.5f, 1e-4f);
    EXPECT_NEAR(zero->bounds().center().x, 0.f, 0.02f);
    float advance = GlyphMeshes::Advance('0');
    EXPECT_GT(advance, 0.5f);
    // Compared with the advance of the 0, so one odd digit is named by the streamed d.
    for (char d = '1'; d <= '9'; ++d) EXPECT_FLOAT_EQ(GlyphMeshes::Advance(char32_t(d)), advance) << d;
    // The minus sign sits between the digits' top and bottom.
    auto minus = GlyphMeshes::Get('-');
    ASSERT_TRUE(minus);
    EXPECT_GT(minus->bounds().min.y, -0.5f);
    EXPECT_LT(minus->bounds().max.y, 0.5f);
}

TEST(GlyphLayout, CountersOfDigitsStayOpen) {
    auto zero = GlyphMeshes::Get('0');
    ASSERT_TRUE(zero);
    EXPECT_FALSE(FrontCapCovers(*zero, 0, 0)) << "the hole of the 0 is filled";
    // A point 0.05 in from the left edge at mid height falls within the stroke.
    EXPECT_TRUE(FrontCapCovers(*zero, zero->bounds().min.x + 0.05f, 0)) << "the stroke of the 0 is missing";
    auto eight = GlyphMeshes::Get('8');
    ASSERT_TRUE(eight);
    // The waist is probed at 0.02 and the holes 0.25 above and 0.27 below it, all on the centre
    // line.
    EXPECT_TRUE(FrontCapCovers(*eight, 0, 0.02f)) << "the waist of the 8";
    EXPECT_FALSE(FrontCapCovers(*eight, 0, 0.27f)) << "the upper hole of the 8";
    EXPECT_FALSE(FrontCapCovers(*eight, 0, -0.25f)) << "the lower hole of the 8";
}

TEST(GlyphFont, AMissingFontIsAnErrorNamingIt) {
    GlyphMeshes::SetFontPath("/nonexistent/NoSuchFont.ttf");
    std::string error;
    auto mesh = GlyphMeshes::Get('5', &error);
    // Restored before the first expectation, so that the tests that follow load the usual font
    // whatever happens here.
    GlyphMeshes::SetFontPath(GlyphMeshes::kDefaultFontPath);
    EXPECT_FALSE(mesh);
    EXPECT_NE(error.find("/nonexistent/NoSuchFont.ttf"), std::string::npos) << error;
    // The failed load must not stick: the same character loads once the path is good again.
    EXPECT_TRUE(GlyphMeshes::Get('5'));
}

TEST(GlyphNames, BuiltinNamesResolveToTheCachedGlyphs) {
    // The handles themselves are compared, so an equal but separately built mesh would not pass.
    EXPECT_EQ(RenderAssets::FindMesh("builtin:digit:7"), GlyphMeshes::Get('7'));
    EXPECT_EQ(RenderAssets::FindMesh("builtin:glyph:?"), GlyphMeshes::Get('?'));
    EXPECT_EQ(RenderAssets::FindMesh("builtin:glyph:\u00D7"), GlyphMeshes::Get(0xD7));
    std::string error;
    // The digit form takes a single digit and the glyph form a single character; each error says
    // which rule was broken.
    EXPECT_FALSE(RenderAssets::FindMesh("builtin:digit:12", &error));
    EXPECT_NE(error.find("digit"), std::string::npos);
    EXPECT_FALSE(RenderAssets::FindMesh("builtin:glyph:ab", &error));
    EXPECT_NE(error.find("one character"), std::string::npos);
    EXPECT_FALSE(RenderAssets::FindMesh("builtin:teapot", &error));
    EXPECT_NE(error.find("builtin:teapot"), std::string::npos);
}

TEST(Utf8, DecodesOneCharacter) {
    size_t len = 0;
    EXPECT_EQ(DecodeUtf8("\u00D7", &len), char32_t(0xD7));
    EXPECT_EQ(len, 2u);
    // The euro sign takes three bytes. The 1 after it must be neither decoded nor counted in len.
    EXPECT_EQ(DecodeUtf8("\u20AC1", &len), char32_t(0x20AC));
    EXPECT_EQ(len, 3u);
    // 0xC3 opens a two-byte sequence whose second byte is absent; like empty text, it decodes to
    // 0.
    EXPECT_EQ(DecodeUtf8("\xC3", &len), char32_t(0)) << "a cut-off sequence";
    EXPECT_EQ(DecodeUtf8("", &len), char32_t(0));
}

}  // namespace
}  // namespace td
