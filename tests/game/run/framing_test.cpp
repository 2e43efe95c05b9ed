// Framing of the run: whatever the number, its digits and feet are seen whole, inside about 60% of
// the screen's width, standing on the road, on the waiting road and while running after a jump in
// value.
#include "engine/core/platform_info.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "run_fixture.h"

namespace td::test {
namespace {

struct ScreenBox {
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f, minZ = 1e9f;
};

// The screen box of every visible renderer under root, corners projected by the main camera.
ScreenBox Project(GameObject* root) {
    ScreenBox box;
    Camera* cam = Camera::main();
    if (!cam) return box;
    for (MeshRenderer* r : root->GetComponentsInChildren<MeshRenderer>()) {
        Bounds b = r->worldBounds();
        for (int i = 0; i < 8; ++i) {
            glm::vec3 c{i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y, i & 4 ? b.max.z : b.min.z};
            glm::vec3 s = cam->WorldToScreenPoint(c);
            box.minX = std::min(box.minX, s.x);
            box.maxX = std::max(box.maxX, s.x);
            box.minY = std::min(box.minY, s.y);
            box.maxY = std::max(box.maxY, s.y);
            box.minZ = std::min(box.minZ, s.z);
        }
    }
    return box;
}

class FramingTest : public RunTest {
  protected:
    void ExpectFramed(int value, const char* when) {
        MyGame& p = *player();
        ASSERT_EQ(p.MyNumber, value) << when;
        float w = float(Screen::width()), h = float(Screen::height());
        ScreenBox digits = Project(p.Numbody.Get());
        ASSERT_LT(digits.minX, digits.maxX) << value << " shows no digit " << when;
        EXPECT_GT(digits.minZ, 0.3f) << value << ": the camera is inside the number " << when;
        // Across: inside the middle 60% (a little slack for the nominal glyph width).
        EXPECT_GE(digits.minX, 0.19f * w) << value << " " << when;
        EXPECT_LE(digits.maxX, 0.81f * w) << value << " " << when;
        EXPECT_GT(digits.maxX - digits.minX, 0.05f * w) << value << " is a speck " << when;
        // Up and down: the whole number and its feet on screen.
        // Standing on the road, not sunk into it.
        float bottom = 1e9f;
        for (MeshRenderer* r : p.Numbody->GetComponentsInChildren<MeshRenderer>())
            bottom = std::min(bottom, r->worldBounds().min.y);
        EXPECT_GT(bottom, -0.02f) << value << " sinks into the road " << when;
        ScreenBox whole = Project(p.anima->gameObject());
        EXPECT_GE(whole.minY, 0.f) << value << ": its feet are cut off " << when;
        EXPECT_LE(whole.maxY, h) << value << ": its top is cut off " << when;
        EXPECT_GE(whole.minX, 0.f) << value << " " << when;
        EXPECT_LE(whole.maxX, w) << value << " " << when;
    }
};

TEST_F(FramingTest, TheWaitingPoseShowsEveryNumberWhole) {
    for (int value : {1, 9, 99, 460, 999, 1180}) {
        User::Instance()->Data().curNumberLv = value;
        GameCenter::Existing()->CSH();
        Frames(2);
        ExpectFramed(value, "on the waiting road");
    }
}

TEST_F(FramingTest, TheCameraBacksAwayWhenTheNumberGrowsOnTheRunAndComesBackWhenItShrinks) {
    MyGame& p = *player();
    StartRun();
    Frames(30);
    glm::vec3 near = p._Camera->position() - p.transform()->position();
    int previous = p.MyNumber;
    for (int value : {9, 99, 460, 999, 1180}) {
        p.SetMyNumberShow(value);
        RunFor(0.8);
        ExpectFramed(value, ("while running, after " + std::to_string(previous)).c_str());
        previous = value;
    }
    glm::vec3 far = p._Camera->position() - p.transform()->position();
    EXPECT_GT(glm::length(far), 3 * glm::length(near));
    p.SetMyNumberShow(5);
    RunFor(4);
    ExpectFramed(5, "while running, after 1180");
    glm::vec3 back = p._Camera->position() - p.transform()->position();
    EXPECT_NEAR(glm::length(back), glm::length(near), 0.05f) << "a small number is seen from close by again";
}

}  // namespace
}  // namespace td::test
