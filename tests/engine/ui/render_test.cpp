// What images and text put into the batched mesh, and what the GL pass draws from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/app/window_backend.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"
#include "tests/engine/ui/ui_fixture.h"

namespace td::ui::testing {
namespace {

// Stands in for the text engine: every character is one square glyph of the font size, side
// by side from the box's bottom-left, all sampling one filled disc of the atlas.
class SquareGlyphs : public TextSource {
  public:
    SquareGlyphs() {
        m_pixels.resize(size_t(kSide) * kSide);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                // Distance to a disc of radius 10 around the centre, 0.5 at the edge, spread 6.
                float d = 10.f - std::hypot(x + 0.5f - kSide / 2.f, y + 0.5f - kSide / 2.f);
                m_pixels[size_t(y) * kSide + x] = uint8_t(std::clamp(0.5f + 0.5f * d / 6.f, 0.f, 1.f) * 255);
            }
    }
    TextLayout Layout(std::string_view utf8, const TextStyle& style, glm::vec2) override {
        ++layouts;
        TextLayout l;
        l.fontSize = style.fontSize;
        for (size_t i = 0; i < utf8.size(); ++i) {
            glm::vec2 p0{float(i) * style.fontSize, 0};
            l.quads.push_back({p0, p0 + glm::vec2(style.fontSize), {0, 0}, {1, 1}});
        }
        l.lines = 1;
        l.extent = {float(utf8.size()) * style.fontSize, style.fontSize};
        return l;
    }
    const uint8_t* AtlasPixels() const override { return m_pixels.data(); }
    int AtlasWidth() const override { return kSide; }
    int AtlasHeight() const override { return kSide; }
    uint64_t AtlasGeneration() const override { return 1; }
    float SpreadPixels() const override { return 6; }
    float EmPixels() const override { return 32; }
    int layouts = 0;
    static constexpr int kSide = 32;

  private:
    std::vector<uint8_t> m_pixels;
};

class UiMeshTest : public UiFixture {
  protected:
    void TearDown() override {
        TextSource::Set(nullptr);
        UiFixture::TearDown();
    }
    std::vector<float> Xs(const UiMesh& mesh) {
        std::vector<float> xs;
        for (auto& v : mesh.vertices()) xs.push_back(v.pos.x);
        std::sort(xs.begin(), xs.end());
        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
        return xs;
    }
    // The area the triangles cover, in pixels.
    static float Area(const UiMesh& mesh) {
        float a = 0;
        auto& v = mesh.vertices();
        auto& idx = mesh.indices();
        for (size_t i = 0; i + 2 < idx.size(); i += 3) {
            glm::vec2 p = v[idx[i]].pos, q = v[idx[i + 1]].pos, r = v[idx[i + 2]].pos;
            a += std::abs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) * 0.5f;
        }
        return a;
    }
};

// Stands in for a text engine whose atlas doubles when a text needs a glyph that does not fit:
// every quad's uv is written for the atlas size of the moment it was laid out.
class GrowingGlyphs : public TextSource {
  public:
    TextLayout Layout(std::string_view utf8, const TextStyle& style, glm::vec2) override {
        if (utf8 == "grow" && m_side < 64) m_side *= 2;
        TextLayout l;
        l.fontSize = style.fontSize;
        l.quads.push_back({{0, 0}, {style.fontSize, style.fontSize}, {0, 0}, {16.f / m_side, 16.f / m_side}});
        l.lines = 1;
        return l;
    }
    const uint8_t* AtlasPixels() const override { return m_pixels.data(); }
    int AtlasWidth() const override { return m_side; }
    int AtlasHeight() const override { return m_side; }
    uint64_t AtlasGeneration() const override { return uint64_t(m_side); }
    float SpreadPixels() const override { return 6; }
    float EmPixels() const override { return 32; }

  private:
    int m_side = 32;
    std::vector<uint8_t> m_pixels = std::vector<uint8_t>(64 * 64, 0);
};

// A text drawn late in the pass grows the atlas: the texts before it must not keep glyph
// coordinates of the smaller atlas in the mesh that is drawn.
TEST_F(UiMeshTest, AnAtlasThatGrowsDuringThePassLeavesNoStaleGlyphs) {
    TextSource::Set(std::make_shared<GrowingGlyphs>());
    Load(R"(object Canvas
  canvas
  object First
    rect anchor=bottom-left size=100,40 pivot=0,0
    text "first" size=20
  object Second
    rect anchor=bottom-left size=100,40 pivot=0,0 pos=0,50
    text "grow" size=20
)");
    const UiMesh& mesh = ui().BuildMesh();
    ASSERT_FALSE(mesh.vertices().empty());
    for (const UiVertex& v : mesh.vertices()) EXPECT_LE(v.uv.x, 16.f / 64 + 1e-6f) << "a glyph of the 32-pixel atlas";
}

TEST_F(UiMeshTest, SlicedBordersKeepTheirSizeAndShrinkTogetherWhenTheyDoNotFit) {
    GameObject* root = Load(R"(object Canvas
  canvas
  object Wide
    rect anchor=bottom-left size=200,100 pivot=0,0
    image sprite=UI/panel sliced
)");
    const UiMesh& mesh = ui().BuildMesh();
    EXPECT_EQ(mesh.indices().size(), 9u * 6u);
    EXPECT_EQ(Xs(mesh), (std::vector<float>{0, 10, 190, 200}));
    // Narrower than both borders: they share what there is.
    root->transform()->Find("Wide")->gameObject()->GetComponent<RectTransform>()->sizeDelta = {10, 100};
    ui().Refresh(true);
    EXPECT_EQ(Xs(ui().BuildMesh()), (std::vector<float>{0, 5, 10}));
}

TEST_F(UiMeshTest, FillsCoverTheirShareOfTheRectangle) {
    GameObject* root = Load(R"(object Canvas
  canvas
  object Bar
    rect anchor=bottom-left size=200,100 pivot=0,0
    image sprite=UI/white fill=horizontal amount=0.25
)");
    auto* img = root->transform()->Find("Bar")->gameObject()->GetComponent<Image>();
    struct Case {
        FillMethod method;
        int origin;
        float amount;
        float area;
    };
    const Case cases[] = {
        {FillMethod::Horizontal, 0, 0.25f, 5000}, {FillMethod::Horizontal, 1, 0.5f, 10000},
        {FillMethod::Vertical, 0, 0.1f, 2000},    {FillMethod::Radial360, 0, 0.5f, 10000},
        {FillMethod::Radial360, 2, 0.25f, 5000},
        // The sweep is by angle, not by area: 0.8 of a turn clockwise from the right leaves out the
        // wedge from 0 to 72 degrees, 2500 + 2093.75 of the 200 x 100 rectangle.
        {FillMethod::Radial360, 1, 0.8f, 20000 - 4593.75f},
        {FillMethod::Radial360, 0, 0.f, 0},       {FillMethod::Radial360, 3, 1.f, 20000},
    };
    for (const Case& c : cases) {
        img->fillMethod = c.method;
        img->fillOrigin = c.origin;
        img->fillAmount = c.amount;
        ui().Refresh(true);
        EXPECT_NEAR(Area(ui().BuildMesh()), c.area, 1.f) << int(c.method) << " origin " << c.origin << " " << c.amount;
    }
    // A horizontal fill from the right covers the right-hand side.
    img->fillMethod = FillMethod::Horizontal;
    img->fillOrigin = 1;
    img->fillAmount = 0.5f;
    EXPECT_EQ(Xs(ui().BuildMesh()), (std::vector<float>{100, 200}));
}

TEST_F(UiMeshTest, FillTweenRunsTheAmountAndStopsWithTheImage) {
    GameObject* root = Load(R"(object Canvas
  canvas
  object Bar
    image sprite=UI/white fill=horizontal amount=0
)");
    auto* img = root->transform()->Find("Bar")->gameObject()->GetComponent<Image>();
    TweenFill(img, 1.f, 0.5f).SetEase(Ease::Linear);
    for (int i = 0; i < 15; ++i) world.Tick(1.f / 60);
    EXPECT_NEAR(img->fillAmount, 0.5f, 0.04f);
    for (int i = 0; i < 30; ++i) world.Tick(1.f / 60);
    EXPECT_FLOAT_EQ(img->fillAmount, 1.f);
    auto handle = TweenFill(img, 0.f, 1.f);
    world.Destroy(img->gameObject());
    world.Tick(1.f / 60);
    world.Tick(1.f / 60);
    EXPECT_FALSE(handle.IsActive());
}

TEST_F(UiMeshTest, ImageWithoutSpriteDrawsNothingAndKeepsItsSize) {
    GameObject* root = Load(R"(object Canvas
  canvas
  object Empty
    rect center size=120,80
    image
)");
    EXPECT_TRUE(ui().BuildMesh().indices().empty());
    EXPECT_EQ(ScreenRect(root, "Empty").size(), glm::vec2(120, 80));
    // It still stops presses.
    EXPECT_EQ(ui().HitTest({375, 667}).element, root->transform()->Find("Empty")->gameObject());
}

TEST_F(UiMeshTest, ImagesAndTextOfOneScreenAreOneDrawCall) {
    auto glyphs = std::make_shared<SquareGlyphs>();
    TextSource::Set(glyphs);
    std::string text = "object Canvas\n  canvas\n";
    for (int i = 0; i < 20; ++i) {
        text += "  object Item" + std::to_string(i) + "\n    rect anchor=bottom-left size=30,30 pos=" +
                std::to_string(i * 35) + ",0\n    image sprite=" + (i % 3 == 0 ? "UI/panel sliced" : i % 3 == 1 ? "UI/red" : "UI/white") +
                "\n    object Label\n      text \"ab\" size=10\n";
    }
    ASSERT_TRUE(Load(text));
    const UiMesh& mesh = ui().BuildMesh();
    EXPECT_EQ(mesh.commands().size(), 1u);
    EXPECT_EQ(glyphs->layouts, 20);
    // Nothing changed: the texts are not laid out again.
    world.Tick(1.f / 60);
    ui().BuildMesh();
    EXPECT_EQ(glyphs->layouts, 20);
}

// The GL pass: pixels of an image tint and of text with an outline, on a 64 x 64 frame.
TEST_F(UiMeshTest, DrawsImagesAndSignedDistanceTextOverTheScene) {
    WindowBackend backend;
    std::string error;
    if (!backend.OpenOffscreen(64, 64, &error)) GTEST_SKIP() << "no offscreen GL context: " << error;
    Screen::SetSize(64, 64);
    backend.AttachWorld(world);
    TextSource::Set(std::make_shared<SquareGlyphs>());
    ASSERT_TRUE(Load(R"(object Canvas
  canvas reference=64,64
  object Left
    rect anchor=bottom-left size=32,64 pivot=0,0
    image sprite=UI/white color=#00ff00
  object Glyph
    rect anchor=bottom-left size=32,32 pos=32,32 pivot=0,0
    text "o" size=32 color=#ffffff outline=#0000ff,4
)"));
    world.Tick(1.f / 60);
    std::vector<uint8_t> px;
    glm::ivec2 size;
    ASSERT_TRUE(backend.ReadFrame(px, size));
    auto at = [&](int x, int y) {  // y from the bottom
        size_t i = (size_t(size.y - 1 - y) * size.x + x) * 4;
        return glm::ivec3(px[i], px[i + 1], px[i + 2]);
    };
    EXPECT_EQ(at(10, 10), glm::ivec3(0, 255, 0));
    // The glyph's disc (radius 10 atlas pixels = 10 canvas units) is white in its middle; the
    // 4-unit outline ring around it is blue; outside the ring the scene shows through.
    EXPECT_EQ(at(48, 48), glm::ivec3(255, 255, 255));
    glm::ivec3 ring = at(48 + 12, 48);
    EXPECT_LT(ring.r, 80);
    EXPECT_GT(ring.b, 200);
    EXPECT_EQ(at(48 + 15, 48 + 15), at(40, 2));  // both outside everything
    EXPECT_EQ(ui().lastDrawCalls(), 1u);
    backend.Close();
}

}  // namespace
}  // namespace td::ui::testing
