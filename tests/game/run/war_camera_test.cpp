// The war camera on the real game scene: from the start of the fight to its end, every live
// figure of both sides is inside the frame, for a small, a middling and the largest war, and a
// small war is seen from close by.
#include "engine/core/platform_info.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "game/gameplay/war/boss_war.h"
#include "run_fixture.h"

namespace td::test {
namespace {

struct WarCase {
    int player, boss;
};

class WarCameraTest : public RunTest, public ::testing::WithParamInterface<WarCase> {
  protected:
    // Every corner of every live figure's renderers, projected; false when one is off the frame.
    bool AllFiguresFramed(std::string& why, float& figureHeight) {
        Camera* cam = Camera::main();
        if (!cam) {
            why = "no camera";
            return false;
        }
        float w = float(Screen::width()), h = float(Screen::height());
        float heights = 0;
        int figures = 0;
        for (GameObject* parent : {ChildMonsterPools::Instance().BlueObj.Get(), ChildMonsterPools::Instance().RedObj.Get()})
            for (auto& child : parent->children()) {
                if (!child->activeSelf()) continue;
                ++figures;
                float top = -1e9f, bottom = 1e9f;
                for (MeshRenderer* r : child->GetComponentsInChildren<MeshRenderer>()) {
                    Bounds b = r->worldBounds();
                    for (int i = 0; i < 8; ++i) {
                        glm::vec3 c{i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y, i & 4 ? b.max.z : b.min.z};
                        glm::vec3 s = cam->WorldToScreenPoint(c);
                        top = std::max(top, s.y);
                        bottom = std::min(bottom, s.y);
                        if (s.z <= cam->nearClipPlane || s.x < 0 || s.x > w || s.y < 0 || s.y > h) {
                            why = child->name() + " at (" + std::to_string(s.x) + ", " + std::to_string(s.y) +
                                  ", " + std::to_string(s.z) + ")";
                            return false;
                        }
                    }
                }
                heights += top - bottom;
            }
        figureHeight = figures ? heights / float(figures) / h : 0;
        return true;
    }
};

TEST_P(WarCameraTest, BothCrowdsStayWholeInTheFrameFromTheStartOfTheFightToItsEnd) {
    const WarCase c = GetParam();
    Globals::Instance().BossHaveHp = c.boss;
    User::Instance()->Data().curNumberLv = c.player;
    GameCenter::Existing()->CSH();
    MyGame& p = *player();
    ASSERT_EQ(p.MyNumber, c.player);
    StartRun();
    ASSERT_TRUE(RunUntil([] { return BossWar::Instance().SideOf(true).ready && BossWar::Instance().SideOf(false).ready; }, 60))
        << "the fight never began";
    RunFor(0.1);
    int checks = 0;
    float startHeight = 0;
    bool ended = false;
    while (!ended && checks < 400) {
        std::string why;
        float height = 0;
        ASSERT_TRUE(AllFiguresFramed(why, height)) << c.player << " v " << c.boss << ", check " << checks << ": " << why;
        if (checks == 0) startHeight = height;
        ++checks;
        ended = !RunUntil([] { return false; }, 0.25) && p._lastNumber >= 1.f;
    }
    EXPECT_GT(checks, 2);
    // A figure's height on screen, as a share of the screen's, when the fight begins: a small war
    // is seen from close by.
    if (c.player + c.boss < 50) {
        EXPECT_GT(startHeight, 0.03f) << c.player << " v " << c.boss;
    }
    std::cerr << c.player << " v " << c.boss << ": figures " << startHeight * 100 << "% of the screen's height\n";
}

INSTANTIATE_TEST_SUITE_P(Wars, WarCameraTest,
                         ::testing::Values(WarCase{10, 7}, WarCase{300, 280}, WarCase{1000, 900}),
                         [](const ::testing::TestParamInfo<WarCase>& i) {
                             return std::to_string(i.param.player) + "v" + std::to_string(i.param.boss);
                         });

}  // namespace
}  // namespace td::test
