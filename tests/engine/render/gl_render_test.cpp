// Draws small known scenes offscreen and checks the pixels whose answer is certain.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/app/window_backend.h"
#include "engine/core/platform_info.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/install.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_assets.h"
#include "engine/render/render_system.h"

namespace td {
namespace {

// Renders tiny scenes into a 64 by 64 offscreen target and judges the result by its pixels, with a
// few checks on the renderer's own counters. SetUp opens the backend, attaches the world and
// places a camera and a light; a test then adds objects and calls Draw, which ticks the world once
// and copies the frame into m_pixels. At and AtWorld read that copy, so they show the state of the
// latest Draw and not later scene changes. Without a GL context the tests are skipped.
struct Rgb {
    int r, g, b;
    // Lets brightness limits be written per channel: a sum below 3 * 80 means an average below 80.
    int sum() const { return r + g + b; }
};

class GlRenderTest : public ::testing::Test {
  protected:
    static constexpr int kSize = 64;

    void SetUp() override {
        InstallRenderComponents();
        std::string error;
        // Skipping here leaves out the test body but not TearDown, so Close is also reached when
        // no context was opened.
        if (!m_backend.OpenOffscreen(kSize, kSize, &error))
            GTEST_SKIP() << "no offscreen GL context: " << error;
        m_backend.AttachWorld(m_world);
        auto* cam = GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        m_camera = cam->AddComponent<Camera>();
        m_camera->clearColor = {0.1f, 0.2f, 0.3f, 1};
        cam->transform()->SetPosition({0, 0, -5});
        // The light shines the way the camera looks, so faces towards the camera are fully lit.
        m_light = GameObject::Create("Light")->AddComponent<Light>();
        m_light->color = glm::vec4(1);
        m_light->ambientColor = glm::vec4(0.2f, 0.2f, 0.2f, 1);
    }
    void TearDown() override { m_backend.Close(); }

    // Returns the renderer rather than the object, so a test can go on to set its material or
    // shadow and reach the transform through it.
    MeshRenderer* Add(glm::vec3 pos, glm::vec4 color = glm::vec4(1),
                      const std::string& mesh = "builtin:box") {
        auto* go = GameObject::Create("Thing");
        go->transform()->SetPosition(pos);
        auto* r = go->AddComponent<MeshRenderer>();
        r->mesh = mesh;
        r->color = color;
        return r;
    }
    // A failed ASSERT leaves only this function, not the test that called it.
    void Draw() {
        m_world.Tick(1.f / 60);
        ASSERT_TRUE(m_backend.ReadFrame(m_pixels, m_frameSize));
        ASSERT_EQ(m_frameSize, glm::ivec2(kSize, kSize));
    }
    // x from the left, y from the top.
    Rgb At(int x, int y) const {
        // Four bytes per pixel, rows from the top: At(32, 32) starts at (32 * 64 + 32) * 4 = 8320.
        // The coordinates are not checked, so they must lie within 0 to 63.
        const uint8_t* p = &m_pixels[(size_t(y) * size_t(kSize) + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    Rgb AtWorld(glm::vec3 p) const {
        glm::vec3 s = m_camera->WorldToScreenPoint(p);
        // Screen points count y from the bottom while At counts from the top, hence the flip. The
        // point must be in view, or the index leaves the frame.
        return At(int(s.x), kSize - 1 - int(s.y));
    }
    static void ExpectNear(Rgb a, Rgb b, int tol, const char* what) {
        EXPECT_NEAR(a.r, b.r, tol) << what;
        EXPECT_NEAR(a.g, b.g, tol) << what;
        EXPECT_NEAR(a.b, b.b, tol) << what;
    }

    WindowBackend m_backend;
    World m_world;
    Camera* m_camera = nullptr;
    Light* m_light = nullptr;
    std::vector<uint8_t> m_pixels;
    glm::ivec2 m_frameSize{0};
};

// The camera's clear colour in bytes: 0.1, 0.2 and 0.3 times 255 are 25.5, 51 and 76.5, rounded.
// Comparisons allow a difference of 1 for the rounding.
const Rgb kClear{26, 51, 77};

TEST_F(GlRenderTest, ClearColourAroundALitBox) {
    Add({0, 0, 0});
    Draw();
    ExpectNear(At(0, 0), kClear, 1, "top left corner");
    ExpectNear(At(kSize - 1, kSize - 1), kClear, 1, "bottom right corner");
    Rgb centre = At(kSize / 2, kSize / 2);
    EXPECT_GT(centre.r, 200);
    EXPECT_GT(centre.g, 200);
    EXPECT_GT(centre.b, 200);
    EXPECT_EQ(Screen::width(), kSize);
}

TEST_F(GlRenderTest, FacesAwayFromTheLightGetOnlyAmbient) {
    // The camera goes round to the far side and turns back towards the box, while the light keeps
    // its direction, so the visible face is the unlit one.
    m_camera->transform()->SetPositionAndRotation({0, 0, 5}, EulerToQuat({0, 180, 0}));
    Add({0, 0, 0});
    Draw();
    Rgb back = At(kSize / 2, kSize / 2);
    // White times about 0.2 ambient: dark, but not the clear colour.
    EXPECT_LT(back.sum(), 3 * 80);
    EXPECT_GT(back.sum(), 3 * 15);
}

TEST_F(GlRenderTest, RightIsPlusXAndUpIsPlusY) {
    // Half the view at 5 units is 5 * tan(30°), about 2.89 units, and covers 32 pixels, so 1.5
    // units come to about 16.6 pixels.
    Add({1.5f, 0, 0}, {1, 0, 0, 1});
    Add({0, 1.5f, 0}, {0, 1, 0, 1});
    Draw();
    // 1.5 units at 5 units with a 60 degree view: about 17 pixels off the centre.
    Rgb right = At(kSize / 2 + 17, kSize / 2), left = At(kSize / 2 - 17, kSize / 2);
    EXPECT_GT(right.r, 150);
    EXPECT_LT(right.g, 60);
    ExpectNear(left, kClear, 1, "nothing on the left");
    // Rows count downwards, so minus 17 is above the centre.
    Rgb top = At(kSize / 2, kSize / 2 - 17), bottom = At(kSize / 2, kSize / 2 + 17);
    EXPECT_GT(top.g, 150);
    EXPECT_LT(top.r, 60);
    ExpectNear(bottom, kClear, 1, "nothing below");
}

TEST_F(GlRenderTest, NearerSurfacesHideFartherOnesWhateverTheOrder) {
    // Both passes build the same scene, green at z 0 in front of red at z 3, and swap only the
    // order of creation. Green must win both times, which depth alone can explain.
    for (bool nearFirst : {true, false}) {
        auto* a = Add(nearFirst ? glm::vec3(0, 0, 0) : glm::vec3(0, 0, 3),
                      nearFirst ? glm::vec4(0, 1, 0, 1) : glm::vec4(1, 0, 0, 1));
        auto* b = Add(nearFirst ? glm::vec3(0, 0, 3) : glm::vec3(0, 0, 0),
                      nearFirst ? glm::vec4(1, 0, 0, 1) : glm::vec4(0, 1, 0, 1));
        Draw();
        Rgb c = At(kSize / 2, kSize / 2);
        EXPECT_GT(c.g, 150) << "near first: " << nearFirst;
        EXPECT_LT(c.r, 40) << "near first: " << nearFirst;
        // The pair must go before the next pass, or its green box would still cover the centre and
        // hide a wrong result.
        DestroyImmediate(a->gameObject());
        DestroyImmediate(b->gameObject());
    }
}

TEST_F(GlRenderTest, TransparentSurfacesBlendOverWhatIsBehind) {
    Add({0, 0, 2}, {0, 1, 0, 1});
    Add({0, 0, 0}, {1, 0, 0, 0.5f}, "builtin:quad");
    Draw();
    Rgb c = At(kSize / 2, kSize / 2);
    // Half of the red quad over the green box gives about 0.5 * 255 = 128 in both channels; the
    // wide tolerance leaves room for shading.
    EXPECT_NEAR(c.r, 128, 30);
    EXPECT_NEAR(c.g, 128, 30);
    EXPECT_LT(c.b, 30);
}

TEST_F(GlRenderTest, ManyIdenticalFiguresCostFewDrawCalls) {
    auto* road = Add({0, -1, 20}, glm::vec4(0.5f, 0.5f, 0.5f, 1));
    road->transform()->SetLocalScale({8, 0.2f, 60});
    // Thirty rows of twenty, x from -4 to 3.6 and z from 2 to 16.5. The first half is blue and the
    // rest red, so the single draw call expected for the figures has to carry a colour per
    // instance.
    for (int i = 0; i < 600; ++i) {
        auto* r = Add({float(i % 20) * 0.4f - 4, -0.6f, 2 + float(i / 20) * 0.5f},
                      i < 300 ? glm::vec4(0.2f, 0.4f, 1, 1) : glm::vec4(1, 0.2f, 0.2f, 1), "builtin:capsule");
        r->transform()->SetLocalScale(glm::vec3(0.3f));
        r->castShadow = true;
    }
    Draw();
    const RenderStats& stats = m_world.GetSystem<RenderSystem>()->lastStats();
    EXPECT_LT(stats.drawCalls, 50u);
    EXPECT_EQ(stats.drawCalls, 3u) << "figures, road, shadows";
    EXPECT_GE(stats.instances, 600u);
}

TEST_F(GlRenderTest, AFrozenFrameIsNotDrawnAgainButAnyChangeIs) {
    auto* box = Add({0, 0, 0}, glm::vec4(1, 0.2f, 0.2f, 1));
    auto& rs = *m_world.GetSystem<RenderSystem>();
    Draw();
    // Counted from after the first Draw, which has to render since no earlier frame shows this
    // scene.
    uint64_t kept = rs.framesKept();
    Draw();
    Draw();
    EXPECT_EQ(rs.framesKept(), kept + 2) << "nothing moved";
    ExpectNear(At(kSize / 2, kSize / 2), Rgb{255, 51, 51}, 40, "the kept frame still shows the box");
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    // The changes are applied in turn and not undone, so each one is compared with the frame left
    // by the one before it.
    const Change changes[] = {
        {"a move",
         [&] {
             box->transform()->SetPosition({0.5f, 0, 0});
         }},
        {"a colour", [&] { box->color = glm::vec4(0.2f, 1, 0.2f, 1); }},
        {"the camera",
         [&] {
             m_camera->transform()->SetPosition({0, 0.2f, -5});
         }},
        {"the sky",
         [&] {
             m_camera->clearColor = {0.3f, 0.2f, 0.1f, 1};
         }},
        {"a new object",
         [&] {
             Add({-1, 0, 0});
         }},
    };
    for (const Change& c : changes) {
        kept = rs.framesKept();
        c.make();
        Draw();
        // An unchanged count means that the frame was rendered and not reused.
        EXPECT_EQ(rs.framesKept(), kept) << c.what << " was not drawn";
    }
    // This overlay paints nothing, so its presence alone must stop frames from being kept. Two
    // draws are made because the first could be put down to the overlay having just been added.
    int id = rs.AddOverlay(0, [](const RenderTarget&) {});
    kept = rs.framesKept();
    Draw();
    Draw();
    EXPECT_EQ(rs.framesKept(), kept) << "overlays may change on their own";
    rs.RemoveOverlay(id);
}

TEST_F(GlRenderTest, BlobShadowsDarkenTheGround) {
    // Looks straight down from 8 units up, so ground points map directly to pixels and the floor
    // faces both the camera and the light.
    m_camera->transform()->SetPositionAndRotation({0, 8, 0}, EulerToQuat({90, 0, 0}));
    m_light->transform()->SetEulerAngles({90, 0, 0});  // straight down
    Add({0, 0, 0}, glm::vec4(1), "builtin:plane");
    // A long thin bar: its shadow disc is as wide as its length and shows beside it.
    auto* bar = Add({0, 0.6f, 0});
    bar->transform()->SetLocalScale({2, 0.1f, 0.1f});
    bar->castShadow = true;
    Draw();
    // The bar is only 0.1 deep, so z 0.5 lies well beside it but within the disc of radius about 1
    // that its length of 2 gives; z 2.5 is outside the disc.
    Rgb shaded = AtWorld({0, 0, 0.5f});
    Rgb open = AtWorld({0, 0, 2.5f});
    EXPECT_GT(open.sum(), 3 * 150);
    EXPECT_LT(shaded.sum(), open.sum() * 9 / 10) << "inside the disc";
    EXPECT_GT(shaded.sum(), open.sum() / 3) << "a blob shadow is soft, not black";
}

TEST_F(GlRenderTest, AMissingMaterialStillDrawsTheObject) {
    auto* r = Add({0, 0, 0});
    r->material = "Materials/DoesNotExist";
    Draw();
    Rgb c = At(kSize / 2, kSize / 2);
    EXPECT_GT(c.sum(), 3 * 180);
    EXPECT_NEAR(c.r, c.g, 3) << "neutral, never magenta";
    EXPECT_NEAR(c.b, c.g, 3);
    // The cache is reached through a static call and not through the fixture, so it is emptied
    // here to leave nothing from this lookup to later tests.
    RenderAssets::ClearCache();
}

TEST_F(GlRenderTest, ScreenshotsHoldTheFrame) {
    Add({1.5f, 0, 0}, {1, 0, 0, 1});
    Draw();
    std::string file =
        (std::filesystem::temp_directory_path() / ("td_shot_" + std::to_string(::getpid()) + ".png"))
            .string();
    ASSERT_TRUE(m_backend.CaptureScreenshotPNG(file));
    std::string err;
    auto img = Image::Load(file, &err);
    // Removed before the assertions, so a failed load does not leave the file behind.
    std::filesystem::remove(file);
    ASSERT_TRUE(img) << err;
    ASSERT_EQ(img->width, kSize);
    ASSERT_EQ(img->height, kSize);
    // The image's rows are bottom-up: row (kSize - 1 - y) is screen row y.
    for (auto [x, y] : {std::pair{0, 0}, {kSize / 2 + 17, kSize / 2}, {kSize - 1, 3}}) {
        // Screen row 3, for example, is image row 60. The colours must match exactly, since PNG is
        // lossless and both sides come from the same frame.
        const uint8_t* p = &img->rgba[(size_t(kSize - 1 - y) * kSize + size_t(x)) * 4];
        Rgb s = At(x, y);
        EXPECT_EQ(p[0], s.r);
        EXPECT_EQ(p[1], s.g);
        EXPECT_EQ(p[2], s.b);
        EXPECT_EQ(p[3], 255);
    }
}

TEST_F(GlRenderTest, RenderingIsSkippedWhenTheWorldDoesNotRender) {
    Add({0, 0, 0});
    Draw();
    ASSERT_GT(At(kSize / 2, kSize / 2).sum(), 3 * 200);
    // A red background makes a wrongly rendered frame obvious: the corner would turn red instead
    // of keeping the old clear colour.
    m_camera->clearColor = {1, 0, 0, 1};
    m_world.SetRenderingEnabled(false);
    Draw();
    ExpectNear(At(0, 0), kClear, 1, "the last frame stays");
}

TEST_F(GlRenderTest, OverlaysDrawOverTheSceneInTheirOrder) {
    Add({0, 0, 0});
    auto& rs = *m_world.GetSystem<RenderSystem>();
    std::vector<std::string> ran;
    auto paint = [&](const char* name, float r, float g, float b) {
        // The name and colour are captured by value because paint has returned by the time the
        // pass runs; the list is captured by reference, so the passes record their order in one
        // place.
        return [&ran, name, r, g, b](const RenderTarget& target) {
            ran.push_back(name);
            GLint bound = 0;
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
            EXPECT_EQ(GLuint(bound), target.framebuffer);
            glEnable(GL_SCISSOR_TEST);
            // The scissor limits the clear to an 8 by 8 square at the bottom left, GL's origin, so
            // the scene outside it survives.
            glScissor(0, 0, 8, 8);
            glClearColor(r, g, b, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
        };
    };
    // The higher number is registered first, so the expected order of ui before ads can come only
    // from the numbers and not from registration.
    rs.AddOverlay(200, paint("ads", 1, 0, 1));
    int ui = rs.AddOverlay(100, paint("ui", 1, 1, 0));
    Draw();
    EXPECT_EQ(ran, (std::vector<std::string>{"ui", "ads"}));
    Rgb corner = At(2, kSize - 3);  // the bottom left corner
    // Both passes fill this square with full red; only green tells them apart, 255 for ui and 0
    // for ads.
    EXPECT_EQ(corner.r, 255);
    EXPECT_EQ(corner.g, 0) << "the later pass wins";
    EXPECT_GT(At(kSize / 2, kSize / 2).sum(), 3 * 200) << "the scene is still there";
    rs.RemoveOverlay(ui);
    ran.clear();
    Draw();
    EXPECT_EQ(ran, (std::vector<std::string>{"ads"}));
}

TEST_F(GlRenderTest, TexturesShowTheRightWayUp) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("td_tex_" + std::to_string(::getpid()));
    fs::create_directories(dir / "Textures");
    fs::create_directories(dir / "Materials");
    // Two RGBA pixels, one per row, with red in the first row. The material is unlit, so light
    // cannot shift the colours that are checked.
    const uint8_t redOverBlue[] = {255, 0, 0, 255, 0, 0, 255, 255};
    std::string err;
    ASSERT_TRUE(WritePNG((dir / "Textures/Flag.png").string(), 1, 2, redOverBlue, &err)) << err;
    { std::ofstream(dir / "Materials/Flag.mat") << R"({"texture": "Textures/Flag", "lit": false})"; }
    std::string previousRoot = AssetDatabase::root();
    AssetDatabase::SetRoot(dir.string());
    // Emptied after the switch of root so that lookups go to the scratch folder, and again after
    // the switch back so that nothing loaded from there remains.
    RenderAssets::ClearCache();
    auto* quad = Add({0, 0, 0}, glm::vec4(1), "builtin:quad");
    quad->material = "Materials/Flag";
    quad->transform()->SetLocalScale(glm::vec3(3));
    Draw();
    // The root is shared beyond this test, so it is put back straight after drawing and ahead of
    // the checks. The pixels are already copied, so the folder can go as well.
    AssetDatabase::SetRoot(previousRoot);
    RenderAssets::ClearCache();
    fs::remove_all(dir);
    // The centres of the two texels: a quarter of the quad from its top and from its bottom.
    Rgb top = AtWorld({0, 0.75f, 0}), bottom = AtWorld({0, -0.75f, 0});
    EXPECT_GT(top.r, 225);
    EXPECT_LT(top.b, 30);
    EXPECT_GT(bottom.b, 225);
    EXPECT_LT(bottom.r, 30);
}

}  // namespace
}  // namespace td
