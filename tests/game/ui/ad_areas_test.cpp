// The packaged layout against the ads drawn over it: on the three screen shapes the game is
// laid out for, no control of a panel shown with the banner (home, shop, settings, notices)
// meets the banner strip, and no control of a level-end panel meets the medium rectangle.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/game_modules.h"
#include "engine/assets/asset_database.h"
#include "engine/core/platform_info.h"
#include "engine/core/world.h"
#include "engine/ui/layout_file.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "game/ui/game_ui_install.h"

namespace td {
namespace {

namespace fs = std::filesystem;

// Checks, for each screen size in kShapes and each panel state in kStates, that no selectable
// control overlaps the ad strip or rectangle of that state. LoadCanvas builds the canvas once per
// test from the layout text, and the test then instantiates a copy for each state, switches on the
// listed panels, refreshes the UI system and walks its items. The asset root is static state, so
// SetUp points it at the source assets before the layout is read and TearDown puts the former root
// back.
struct Shape {
    int w, h;
};
// GoogleTest finds this overload by argument lookup and prints a failing parameter as 750x1334
// instead of raw bytes.
void PrintTo(const Shape& s, std::ostream* os) { *os << s.w << "x" << s.h; }
constexpr Shape kShapes[] = {{750, 1334}, {1080, 2400}, {1536, 2048}};

struct PanelState {
    const char* name;
    std::vector<const char*> shown;  // paths under the canvas made active, in order
    bool mrec;                       // the medium rectangle is up (else the banner)
};

// A nested panel such as GameView/GameIngObj/VS is listed together with its parent, because an
// active child under an inactive parent stays hidden.
const PanelState kStates[] = {
    {"home", {"GameView", "GameView/MainInfo"}, false},
    {"settings", {"GameView", "GameView/MainInfo", "GameView/setGo"}, false},
    {"notice", {"GameView", "GameView/MainInfo", "GameView/NoticeObj"}, false},
    {"no network", {"GameView", "GameView/MainInfo", "GameView/WaiteViewObj"}, false},
    {"shop", {"GameView", "GameView/MainInfo", "MainView"}, false},
    {"run", {"GameView", "GameView/PlayInfo", "GameView/GameIngObj", "GameView/GameIngObj/VS"}, false},
    {"win", {"GameView", "GameView/GameIngObj", "GameView/ResultInfo_Success", "GameView/ResultInfo_Success/WinBan"},
     true},
    {"gift", {"GameView", "GameView/ResultInfo_Success", "GameView/SkinLiWuInfo"}, true},
    {"fail", {"GameView", "GameView/ResultInfo_Failed"}, true},
};

// The comparisons are strict, so touching edges do not count: a control starting at y = 100 does
// not meet a banner ending at y = 100.
bool Meets(const ui::Rect& a, const ui::Rect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

class AdAreasTest : public ::testing::TestWithParam<Shape> {
  protected:
    void SetUp() override {
        InstallGameModules();
        previousRoot = AssetDatabase::root();
        AssetDatabase::SetRoot(TD_SOURCE_ASSET_ROOT);
        AssetDatabase::ClearOverlays();
        ui::UiScreen::SetSafeArea({});
    }
    void TearDown() override { AssetDatabase::SetRoot(previousRoot); }
    std::string previousRoot;
    // The packaged canvas with its game components left out: only the layout is looked at.
    GameObject* LoadCanvas() {
        std::ifstream in(fs::path(TD_SOURCE_ASSET_ROOT) / "UI/Canvas.ui");
        std::stringstream text;
        std::string line;
        // A line is dropped when its text after the indent starts with the ten characters
        // "component ". The blank-line test has to come first, since compare throws when given
        // npos as its position.
        while (std::getline(in, line))
            if (line.find_first_not_of(' ') == std::string::npos || line.compare(line.find_first_not_of(' '), 10, "component ") != 0)
                text << line << "\n";
        std::vector<ui::LayoutProblem> problems;
        GameObject* t = ui::BuildLayout(world, text.str(), "Canvas.ui", &problems, false);
        for (auto& p : problems) ADD_FAILURE() << "Canvas.ui:" << p.line << ": " << p.message;
        return t ? world.Instantiate(t) : nullptr;
    }
    World world;
};

TEST_P(AdAreasTest, NoControlMeetsTheBannerOrTheMediumRectangle) {
    const Shape shape = GetParam();
    Screen::SetSize(shape.w, shape.h);
    GameObject* canvas = LoadCanvas();
    ASSERT_NE(canvas, nullptr);
    canvas->SetActive(false);
    // The smaller ratio wins: 1080x2400 gives min(1.44, 1.80) = 1.44, so the banner is 144 high
    // and the rectangle spans x 108 to 972 and y 0 to 720.
    const float scale = std::min(shape.w / 750.f, shape.h / 1334.f);
    const ui::Rect banner{{0, 0}, {float(shape.w), 100 * scale}};
    const ui::Rect mrec{{shape.w / 2.f - 300 * scale, 0}, {shape.w / 2.f + 300 * scale, 500 * scale}};

    for (const PanelState& state : kStates) {
        SCOPED_TRACE(state.name);
        GameObject* copy = world.Instantiate(canvas);
        copy->SetActive(true);
        // Only the panels of this state: the game screen hides the others.
        Transform* screen = copy->transform()->Find("GameView");
        ASSERT_NE(screen, nullptr);
        for (int i = 0; i < screen->childCount(); ++i)
            if (screen->GetChild(i)->gameObject()->name() != "LvShow") screen->GetChild(i)->gameObject()->SetActive(false);
        for (const char* path : state.shown) {
            Transform* t = copy->transform()->Find(path);
            ASSERT_NE(t, nullptr) << path;
            t->gameObject()->SetActive(true);
        }
        ui::UiSystem& ui = ui::UiSystem::Of(world);
        ui.Refresh(true);
        int controls = 0;
        for (const auto& item : ui.items()) {
            if (!item.graphic || !item.object->GetComponent<ui::Selectable>()) continue;
            // The items belong to the whole world, so controls outside this state's copy are
            // filtered out.
            if (!item.object->transform()->IsChildOf(copy->transform())) continue;
            ++controls;
            const ui::Rect& area = state.mrec ? mrec : banner;
            EXPECT_FALSE(Meets(item.screen, area))
                << item.object->transform()->Path() << " at (" << item.screen.min.x << ", " << item.screen.min.y
                << ")-(" << item.screen.max.x << ", " << item.screen.max.y << ") meets the "
                << (state.mrec ? "medium rectangle" : "banner");
        }
        // Without this count a state with no controls would pass unnoticed; the run state is
        // exempt.
        if (std::string(state.name) != "run") {
            EXPECT_GT(controls, 0) << "the panel has controls to check";
        }
        // The world is not ticked in this loop, so the copy is removed at once, before the next
        // state is built.
        world.DestroyImmediate(copy);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, AdAreasTest, ::testing::ValuesIn(kShapes), [](const auto& info) {
    return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
});

}  // namespace
}  // namespace td
