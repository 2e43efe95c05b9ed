// Presses: topmost element first, a modal swallows what is beneath it, a disabled button does
// not fire, a zero-scale element is not hit, and a press the UI takes never reaches the game.
#include <gtest/gtest.h>

#include "engine/ui/selectable.h"
#include "tests/engine/ui/ui_fixture.h"

namespace td::ui::testing {
namespace {

// On the 750 by 1334 screen Back spans 175 to 575 across and 467 to 867 up, and Front spans 275 to
// 475 and 567 to 767. Front comes later in the file and so lies on top. Disabled, Shrunk and Label
// take three corners, and Modal covers everything once it is activated.
constexpr const char* kControls = R"(
object Canvas
  canvas
  object Back
    rect center size=400,400
    image sprite=UI/white
    button
  object Front
    rect center size=200,200
    image sprite=UI/white
    button
  object Disabled
    rect anchor=bottom-left size=100,100
    image sprite=UI/white
    button disabled
  object Shrunk scale=0,0
    rect anchor=top-left size=100,100
    image sprite=UI/white
    button
  object Label
    rect anchor=top-right size=100,100
    text "not a target"
  object Modal inactive
    rect stretch ignore-safe-area
    blocker
    object Dialog
      rect anchor=bottom size=100,100
      image sprite=UI/white
      button
)";

// Loads the controls afresh for each test and gives each button a listener that writes its name to
// clicks, so a test can tell which button fired and how often.
class PressTest : public UiFixture {
  protected:
    void SetUp() override {
        // The base fixture must be set up before Load is used.
        UiFixture::SetUp();
        root = Load(kControls);
        ASSERT_TRUE(root);
        // The listener copies the pointer to a string literal, so it stays valid after the loop.
        // The dialog gets its listener while Modal is still inactive.
        for (const char* name : {"Back", "Front", "Disabled", "Shrunk", "Modal/Dialog"}) {
            auto* b = root->transform()->Find(name)->gameObject()->GetComponent<Button>();
            b->AddListener([this, name] { clicks.push_back(name); });
        }
    }
    // Taps and reports whether the game saw the press.
    bool TapReachesGame(glm::vec2 p) {
        // The press and the release get a frame each: button-down and held are read after the
        // first Tick, button-up after the second. If any one of the three shows, the game saw the
        // press.
        pointer.Down(p);
        world.Tick(1.f / 60);
        bool gameSaw = Input::GetMouseButtonDown(0) || Input::GetMouseButton(0);
        pointer.Up();
        world.Tick(1.f / 60);
        gameSaw = gameSaw || Input::GetMouseButtonUp(0);
        return gameSaw;
    }
    GameObject* root = nullptr;
    std::vector<std::string> clicks;
};

TEST_F(PressTest, TopmostElementTakesThePressAndTheGameNeverSeesIt) {
    struct Case {
        const char* what;
        glm::vec2 at;
        std::vector<std::string> clicks;
        bool gameSees;
    };
    // Screen y counts up from the bottom, so 1334 - 50 = 1284 is inside a 100-unit box at the top
    // edge. The point at x = 525 is past Front's right edge of 475 but short of Back's 575. (700,
    // 200) lies right of Back and of Disabled, over nothing.
    const Case cases[] = {
        {"front covers back", {375, 667}, {"Front"}, false},
        {"back where front is not", {375 + 150, 667}, {"Back"}, false},
        {"disabled button: taken, no click", {50, 50}, {}, false},
        {"zero-scale button is not hit", {50, 1334 - 50}, {}, true},
        {"text that is not a target", {750 - 50, 1334 - 50}, {}, true},
        {"empty screen", {700, 200}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so clicks from the previous case must go first.
        clicks.clear();
        EXPECT_EQ(TapReachesGame(c.at), c.gameSees);
        EXPECT_EQ(clicks, c.clicks);
    }
}

TEST_F(PressTest, ModalBlockerSwallowsEverythingBeneathIt) {
    // With Modal inactive, (375, 667) would click Front and (700, 200) would reach the game; the
    // blocker must stop both.
    root->transform()->Find("Modal")->gameObject()->SetActive(true);
    EXPECT_FALSE(TapReachesGame({375, 667}));
    EXPECT_FALSE(TapReachesGame({700, 200}));
    EXPECT_TRUE(clicks.empty());
    // Dialog spans 325 to 425 across and 0 to 100 up. As a child of the blocker it lies above it
    // and can still be pressed.
    EXPECT_FALSE(TapReachesGame({375, 50}));
    EXPECT_EQ(clicks, std::vector<std::string>{"Modal/Dialog"});
}

TEST_F(PressTest, LettingGoOutsideIsAnExitWithoutAClick) {
    // Sits on the same object as Front's Button and logs the handler calls in the order they come,
    // so the test can check their order and that no click is among them.
    struct Probe : public Component, public PointerHandler {
        std::vector<std::string> events;
        void OnPointerDown() override { events.push_back("down"); }
        void OnPointerExit() override { events.push_back("exit"); }
        void OnPointerUp() override { events.push_back("up"); }
        void OnPointerClick() override { events.push_back("click"); }
    };
    auto* probe = root->transform()->Find("Front")->gameObject()->AddComponent<Probe>();
    pointer.Down({375, 667});
    world.Tick(1.f / 60);
    // y = 1000 is above both Front (up to 767) and Back (up to 867), so the pointer leaves Front
    // without entering another button.
    pointer.MoveTo({375, 1000});  // dragged off the button, still held: the game sees no drag
    world.Tick(1.f / 60);
    EXPECT_EQ(Input::GetAxis("Mouse Y"), 0.f);
    pointer.Up();
    world.Tick(1.f / 60);
    EXPECT_EQ(probe->events, (std::vector<std::string>{"down", "exit", "up"}));
    EXPECT_TRUE(clicks.empty());
    // A press and release in one frame is a click.
    pointer.Down({375, 667});
    // No Tick separates the two calls, so the UI must handle both in the same frame and not lose
    // the press because the button is already up.
    pointer.Up();
    world.Tick(1.f / 60);
    EXPECT_EQ(clicks, std::vector<std::string>{"Front"});
}

TEST_F(PressTest, OverrideSortingDrawsANestedCanvasAboveLaterSiblings) {
    // Cover spans 75 to 675 across and 367 to 967 up, so it hides both Back and Front. If Top did
    // not override, Cover would be sorted with Overlay at -1 and the press at (375, 667) would
    // click Front instead.
    GameObject* overlay = Load(R"(
object Overlay
  canvas order=-1
  object Top
    canvas order=10 override
    object Cover
      rect center size=600,600
      image sprite=UI/white
      button
)");
    overlay->transform()->Find("Top/Cover")->gameObject()->GetComponent<Button>()->AddListener(
        [this] { clicks.push_back("Cover"); });
    // The overlay canvas itself sorts below the controls' canvas, but its nested canvas
    // overrides that with order 10.
    TapReachesGame({375, 667});
    EXPECT_EQ(clicks, std::vector<std::string>{"Cover"});
}

// PlanPress either gives the point to press or a reason for refusing. Back is refused although
// parts of it show, because its centre is the same point as Front's. The name in the message
// carries (Clone) since the loaded root is an instantiated copy.
TEST_F(PressTest, PlanPressSaysWhyAControlCannotBePressed) {
    glm::vec2 at;
    std::string why;
    EXPECT_TRUE(ui().PlanPress(ui().FindUiObject("Front"), at, why));
    EXPECT_EQ(at, glm::vec2(375, 667));
    EXPECT_FALSE(ui().PlanPress(ui().FindUiObject("Back"), at, why));
    EXPECT_NE(why.find("covered by 'Canvas(Clone)/Front'"), std::string::npos) << why;
    // Dialog is found by its bare name even though its parent Modal is inactive; it is PlanPress
    // that turns it down.
    EXPECT_FALSE(ui().PlanPress(ui().FindUiObject("Dialog"), at, why));
    EXPECT_NE(why.find("inactive"), std::string::npos) << why;
    EXPECT_FALSE(ui().PlanPress(ui().FindUiObject("Shrunk"), at, why));
    EXPECT_NE(why.find("scaled to nothing"), std::string::npos) << why;
    // A path works as well as a bare name and leads to the same object.
    EXPECT_EQ(ui().FindUiObject("Modal/Dialog"), root->transform()->Find("Modal/Dialog")->gameObject());
}

}  // namespace
}  // namespace td::ui::testing
