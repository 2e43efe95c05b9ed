// A world with the UI module installed, a folder of tiny sprites written for the test (plain
// white, and a 30 x 30 one with 10-pixel 9-slice borders) and layouts built from text.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/asset_database.h"
#include "engine/core/input.h"
#include "engine/core/platform_info.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/image.h"
#include "engine/render/sprite.h"
#include "engine/ui/layout_file.h"
#include "engine/ui/sprite_atlas.h"
#include "engine/ui/ui_install.h"
#include "engine/ui/ui_system.h"

namespace td::ui::testing {

// Writes an RGBA PNG of one colour.
inline void WriteSolidPng(const std::filesystem::path& file, int w, int h, uint8_t r, uint8_t g, uint8_t b,
                          uint8_t a = 255) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = a;
    }
    std::string error;
    ASSERT_TRUE(WritePNG(file.string(), w, h, px.data(), &error)) << error;
}

class UiFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallUiModule();
        m_dir = std::filesystem::temp_directory_path() /
                ("td_ui_test_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir / "UI");
        WriteSolidPng(m_dir / "UI/white.png", 8, 8, 255, 255, 255);
        WriteSolidPng(m_dir / "UI/red.png", 8, 8, 255, 0, 0);
        WriteSolidPng(m_dir / "UI/panel.png", 30, 30, 255, 255, 255);
        std::ofstream(m_dir / "UI/panel.sprite") << R"({"border": [10, 10, 10, 10]})";
        AssetDatabase::ClearOverlays();
        AssetDatabase::AddOverlay(m_dir.string());
        Sprites::ClearCache();
        SpriteAtlas::Shared().Clear();
        Screen::SetSize(750, 1334);
        UiScreen::SetSafeArea({});
        Input::Reset();
        Input::SetSource(&pointer);
    }
    void TearDown() override {
        Input::SetSource(nullptr);
        Input::Reset();
        AssetDatabase::ClearOverlays();
        Sprites::ClearCache();
        SpriteAtlas::Shared().Clear();
        UiScreen::SetSafeArea({});
        Screen::SetSize(750, 1334);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // Builds the layout text and puts a live copy in the scene.
    GameObject* Load(const std::string& text, std::vector<LayoutProblem>* problems = nullptr) {
        GameObject* tmpl = BuildLayout(world, text, "test.ui", problems, false);
        if (!tmpl) return nullptr;
        return world.Instantiate(tmpl);
    }
    UiSystem& ui() { return UiSystem::Of(world); }
    Rect ScreenRect(GameObject* root, const std::string& path) {
        ui().Refresh(true);
        Transform* t = path.empty() ? root->transform() : root->transform()->Find(path);
        EXPECT_TRUE(t) << path;
        if (!t) return {};
        return t->gameObject()->GetComponent<RectTransform>()->screenRect();
    }
    // A tap: down at p for one frame, up the next.
    void Tap(glm::vec2 p) {
        pointer.Down(p);
        world.Tick(1.f / 60);
        pointer.Up();
        world.Tick(1.f / 60);
    }

    World world;
    ScriptedPointer pointer;
    std::filesystem::path m_dir;
};

}  // namespace td::ui::testing
