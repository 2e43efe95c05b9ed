// Anchors, the portrait scaler and the safe area on three screen shapes; the layout file's
// handling of mistakes.
#include <gtest/gtest.h>

#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "tests/engine/ui/ui_fixture.h"

namespace td::ui::testing {
namespace {

// Each element exercises one rule: Bg ignores the insets, Top, Bottom and Corner hang on edges of
// the safe area, and Center follows its middle. Sizes are in canvas units, which the scaler turns
// into pixels.
constexpr const char* kScreenLayout = R"(
# One element at each edge, one in the middle and a background that ignores the safe area.
object Canvas
  canvas
  object Bg
    rect stretch ignore-safe-area
    image sprite=UI/white
  object Top
    rect anchor=top size=750,100
  object Bottom
    rect anchor=bottom size=300,120
  object Center
    rect center size=200,200
  object Corner
    rect anchor=top-right size=80,80 pos=-10,-10
)";

// Scaled sizes are products of floats such as 1.44, so edges are compared to within a twentieth of
// a pixel.
void ExpectRect(const Rect& got, const Rect& want, const char* what) {
    EXPECT_NEAR(got.min.x, want.min.x, 0.05f) << what;
    EXPECT_NEAR(got.min.y, want.min.y, 0.05f) << what;
    EXPECT_NEAR(got.max.x, want.max.x, 0.05f) << what;
    EXPECT_NEAR(got.max.y, want.max.y, 0.05f) << what;
}

TEST_F(UiFixture, AnchorsAndScalerOnThreeScreenShapes) {
    struct Case {
        const char* name;
        glm::ivec2 screen;
        SafeAreaInsets insets;
        float scale;
        Rect bg, top, bottom, center, corner;
    };
    // 1080 x 2400: 1.44 px a unit (the width decides), the extra height goes to the edges, and a
    // notch of 100 px at the top and a home bar of 50 px keep the edge elements clear.
    const float s = 1.44f;
    // 1536 x 2048 (3:4): the height decides, the extra width goes to the sides.
    const float t = 2048.f / 1334.f;
    // The scale is the smaller of width / 750 and height / 1334. For the tall phone that is
    // min(1.44, 1.80) = 1.44, and for the tablet min(2.05, 1.54) = 1.54. The phone's insets leave
    // y from 50 to 2300, so Center sits at (50 + 2300) / 2 = 1175 and Top spans 2300 - 144 = 2156
    // to 2300. Corner is 80 wide and 10 in from the edge, so it runs from 90 to 10 units short of
    // it.
    const Case cases[] = {
        {"reference phone", {750, 1334}, {}, 1.f, {{0, 0}, {750, 1334}}, {{0, 1234}, {750, 1334}},
         {{225, 0}, {525, 120}}, {{275, 567}, {475, 767}}, {{660, 1244}, {740, 1324}}},
        {"tall phone with a notch", {1080, 2400}, {0, 0, 100, 50}, s, {{0, 0}, {1080, 2400}},
         {{0, 2300 - 100 * s}, {1080, 2300}}, {{540 - 150 * s, 50}, {540 + 150 * s, 50 + 120 * s}},
         {{540 - 100 * s, 1175 - 100 * s}, {540 + 100 * s, 1175 + 100 * s}},
         {{1080 - 90 * s, 2300 - 90 * s}, {1080 - 10 * s, 2300 - 10 * s}}},
        {"3:4 tablet", {1536, 2048}, {}, t, {{0, 0}, {1536, 2048}}, {{768 - 375 * t, 2048 - 100 * t}, {768 + 375 * t, 2048}},
         {{768 - 150 * t, 0}, {768 + 150 * t, 120 * t}}, {{768 - 100 * t, 1024 - 100 * t}, {768 + 100 * t, 1024 + 100 * t}},
         {{1536 - 90 * t, 2048 - 90 * t}, {1536 - 10 * t, 2048 - 10 * t}}},
    };
    GameObject* root = Load(kScreenLayout);
    ASSERT_TRUE(root);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same loaded tree goes through all three shapes, so rectangles worked out for the
        // previous screen must not be reused. Both size and insets are set before the first
        // rectangle is read.
        Screen::SetSize(c.screen.x, c.screen.y);
        UiScreen::SetSafeArea(c.insets);
        ExpectRect(ScreenRect(root, "Bg"), c.bg, "Bg");
        ExpectRect(ScreenRect(root, "Top"), c.top, "Top");
        ExpectRect(ScreenRect(root, "Bottom"), c.bottom, "Bottom");
        ExpectRect(ScreenRect(root, "Center"), c.center, "Center");
        ExpectRect(ScreenRect(root, "Corner"), c.corner, "Corner");
        EXPECT_NEAR(root->GetComponent<Canvas>()->scaleFactor(), c.scale, 1e-4f);
    }
}

TEST_F(UiFixture, TransformScaleAndPositionActOnTopOfTheLayout) {
    GameObject* root = Load(R"(
object Canvas
  canvas
  object Panel
    rect center size=400,200
    object Child
      rect anchor=bottom-left size=100,100 pivot=0,0
)");
    Transform* panel = root->transform()->Find("Panel");
    panel->SetLocalScale({0.5f, 0.5f, 1});
    // The position is an offset from where the layout puts the panel, not a replacement for it:
    // the centre (375, 667) becomes (385, 687). At half scale the 400 by 200 panel reaches 100 to
    // either side and 50 up and down.
    panel->SetLocalPosition({10, 20, 0});
    // The panel shrinks about its pivot (its centre) and moves by (10, 20) canvas units.
    ExpectRect(ScreenRect(root, "Panel"), {{385 - 100, 687 - 50}, {385 + 100, 687 + 50}}, "Panel");
    // The child starts at the panel's lower left corner, (285, 637), and inherits the half scale,
    // so its 100 units cover 50 pixels.
    ExpectRect(ScreenRect(root, "Panel/Child"), {{285, 637}, {335, 687}}, "Child");
}

TEST_F(UiFixture, LayoutFileMistakesAreNamedByLineAndTheRestLoads) {
    std::vector<LayoutProblem> problems;
    GameObject* root = Load(R"(object Canvas
  canvas
  object GameView inactive
    rect stretch
    wobble speed=3
  object Shop
    rect anchor=sideways size=10,10
    image sprite=UI/nothing_here
  object GameView
    image sprite=UI/red
  object Next
    image sprite=UI/white
    button click="show GameView"
)",
                            &problems);
    ASSERT_TRUE(root);
    // Problems are expected in file order. The messages are matched by substring, so wording
    // around these parts may change.
    std::vector<std::pair<int, std::string>> want = {
        {5, "unknown component 'wobble'"}, {7, "bad anchor 'sideways'"}, {8, "no sprite 'UI/nothing_here'"},
        {9, "duplicate view name 'GameView' (the first, on line 3"}};
    // Fatal, because the loop indexes problems by the size of want.
    ASSERT_EQ(problems.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(problems[i].line, want[i].first);
        EXPECT_NE(problems[i].message.find(want[i].second), std::string::npos) << problems[i].message;
    }
    // The first GameView is kept (inactive, without the red image of the second); the image with
    // the missing sprite is kept and draws nothing; the rest of the file loaded.
    GameObject* view = root->transform()->Find("GameView")->gameObject();
    EXPECT_FALSE(view->activeSelf());
    EXPECT_EQ(view->GetComponent<Image>(), nullptr);
    // GameView, Shop and Next: the second GameView is dropped as a whole, not merged into the
    // first.
    EXPECT_EQ(root->transform()->childCount(), 3);
    // Shop survives its bad anchor and missing sprite, since a mistake costs the value it concerns
    // and not the object.
    auto* shopImage = root->transform()->Find("Shop")->gameObject()->GetComponent<Image>();
    ASSERT_TRUE(shopImage);
    EXPECT_EQ(shopImage->GetSprite(), nullptr);
    auto* next = root->transform()->Find("Next")->gameObject()->GetComponent<Button>();
    ASSERT_TRUE(next);
    ASSERT_EQ(next->onClickTargets.size(), 1u);
    EXPECT_EQ(next->onClickTargets[0].Get(), view);  // the copy's own view, remapped by Instantiate
}

// Covers two ways of filling a component. Built-in lines such as text, image and canvas use short
// names that map to fields (size to fontSize, order to sortingOrder), while a component line names
// the type and its fields directly. A bare word such as override, bestfit or ccw switches a flag.
TEST_F(UiFixture, LayoutFileFillsDeclaredFieldsOfAnyComponent) {
    std::vector<LayoutProblem> problems;
    GameObject* root = Load(R"(object Canvas
  canvas order=5 override reference=640,960
  object Label
    text "Hello, \"world\"" size=40 align=left outline=#000000,2 shadow=#00000080,2,-2 bestfit min=12
    loctext level arg=7
  object Bar
    rect anchor=0.1,0.2,0.9,0.3
    image sprite=UI/panel fill=radial origin=2 amount=0.25 ccw
    component Toggle isOn=false graphic=Label interactable=false
)",
                            &problems);
    ASSERT_TRUE(root);
    // The message reads problems[0], which is fine because it is evaluated only when the check
    // fails, and then the list is not empty.
    EXPECT_TRUE(problems.empty()) << problems[0].line << ": " << problems[0].message;
    auto* canvas = root->GetComponent<Canvas>();
    EXPECT_EQ(canvas->sortingOrder, 5);
    EXPECT_TRUE(canvas->overrideSorting);
    EXPECT_EQ(canvas->referenceResolution, glm::vec2(640, 960));
    auto* text = root->transform()->Find("Label")->gameObject()->GetComponent<Text>();
    // The escaped quotes and the comma belong to the text and must not end it early.
    EXPECT_EQ(text->text, "Hello, \"world\"");
    EXPECT_EQ(text->fontSize, 40);
    EXPECT_EQ(text->alignH, TextAlignH::Left);
    EXPECT_EQ(text->outlineWidth, 2);
    EXPECT_EQ(text->shadowOffset, glm::vec2(2, -2));
    EXPECT_TRUE(text->bestFit);
    auto* loc = root->transform()->Find("Label")->gameObject()->GetComponent<LocalizedText>();
    // The component keeps the key and the argument as written; turning them into a phrase is left
    // to the localization lookup.
    EXPECT_EQ(loc->key, "level");
    EXPECT_EQ(loc->arg, "7");
    GameObject* bar = root->transform()->Find("Bar")->gameObject();
    auto* rt = bar->GetComponent<RectTransform>();
    // Four numbers in one anchor are the minimum corner followed by the maximum corner.
    EXPECT_EQ(rt->anchorMin, glm::vec2(0.1f, 0.2f));
    EXPECT_EQ(rt->anchorMax, glm::vec2(0.9f, 0.3f));
    auto* img = bar->GetComponent<Image>();
    // One word, radial, sets both the image type and the fill method.
    EXPECT_EQ(img->type, ImageType::Filled);
    EXPECT_EQ(img->fillMethod, FillMethod::Radial360);
    EXPECT_EQ(img->fillOrigin, 2);
    EXPECT_FALSE(img->fillClockwise);
    auto* toggle = bar->GetComponent<Toggle>();
    ASSERT_TRUE(toggle);
    EXPECT_FALSE(toggle->isOn);
    EXPECT_FALSE(toggle->interactable);
    // A field that refers to an object is written as a name in the file and must end up pointing
    // at the object in the loaded tree.
    EXPECT_EQ(toggle->graphic.Get(), root->transform()->Find("Label")->gameObject());
}

// The picture is 32 by 32, so the border with 20 on two opposite sides needs 40 and is refused,
// while 1 + 3 = 4 fits. The misspelt key is an error and not silently skipped, so a typo cannot
// leave a sprite without its border.
TEST(SpriteSideFile, RejectsWhatItCannotRead) {
    struct Case {
        const char* text;
        bool ok;
        const char* error;
    };
    const Case cases[] = {
        {R"({"border": [1, 2, 3, 4], "pivot": [0, 1]})", true, ""},
        {R"({"border": [1, 2, 3]})", false, "border"},
        {R"({"border": [20, 0, 20, 0]})", false, "wider than the picture"},
        {R"({"pivot": "middle"})", false, "pivot"},
        {R"({"borders": [0, 0, 0, 0]})", false, "unknown key \"borders\""},
        {R"([1, 2])", false, "JSON object"},
    };
    for (const Case& c : cases) {
        // A new sprite for each case, so values read from an accepted file cannot carry over.
        Sprite s;
        // Qualified because a plain Image here means the UI component, not the picture. The border
        // check needs just the size, so no pixel data is filled in.
        s.pixels = std::make_shared<td::Image>();
        s.pixels->width = s.pixels->height = 32;
        std::string error;
        EXPECT_EQ(ParseSpriteSideFile(c.text, s, &error), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
        }
    }
}

TEST(Localization, FormatsTheArgumentIntoTheLanguagesPattern) {
    // The lookup returns the raw pattern for a key and language, and Find puts the argument in
    // place of {0}. A key without an entry gives nullopt, which Find passes on, so the caller
    // decides what to show.
    Localization::SetLookup([](const std::string& key, const std::string& lang) -> std::optional<std::string> {
        if (key != "level") return std::nullopt;
        return lang == "zh" ? std::string("第{0}关") : std::string("Level {0}");
    });
    Localization::SetLanguage("en");
    EXPECT_EQ(Localization::Find("level", "12"), "Level 12");
    Localization::SetLanguage("zh");
    EXPECT_EQ(Localization::Find("level", "12"), "第12关");
    EXPECT_EQ(Localization::Find("nothing"), std::nullopt);
    // Lookup and language are static and outlive the test, so they are reset for the tests that
    // follow.
    Localization::SetLookup(nullptr);
    Localization::SetLanguage("en");
}

TEST_F(UiFixture, LocalizedTextFollowsTheLanguageAndShowsAMissingKeyAsItself) {
    // Starts from a known language and no table, whatever ran before.
    Localization::SetLanguage("en");
    Localization::SetLookup(nullptr);
    GameObject* root = Load(R"(object Canvas
  canvas
  object Label
    loctext level arg=3
  object Missing
    loctext no_such_key
)");
    // The layout has only loctext lines, yet both objects must have a Text: a loctext line has to
    // bring one along for its result.
    auto* label = root->transform()->Find("Label")->gameObject()->GetComponent<Text>();
    auto* missing = root->transform()->Find("Missing")->gameObject()->GetComponent<Text>();
    ui().Refresh(true);
    EXPECT_EQ(label->text, "");  // no table yet: nothing to show, nothing logged
    // With a table installed, a key it lacks is shown as the key itself, which makes the gap
    // visible on screen.
    Localization::SetLookup([](const std::string& key, const std::string& lang) -> std::optional<std::string> {
        if (key != "level") return std::nullopt;
        return lang == "zh" ? std::string("第{0}关") : std::string("Level {0}");
    });
    ui().Refresh(true);
    EXPECT_EQ(label->text, "Level 3");
    EXPECT_EQ(missing->text, "no_such_key");
    Localization::SetLanguage("zh");
    // Language and argument change before a single Refresh, and the expected text needs both: the
    // Chinese pattern and the 4.
    root->transform()->Find("Label")->gameObject()->GetComponent<LocalizedText>()->arg = "4";
    ui().Refresh(true);
    EXPECT_EQ(label->text, "第4关");
    Localization::SetLookup(nullptr);
    Localization::SetLanguage("en");
}

}  // namespace
}  // namespace td::ui::testing
