// The war camera on the real game scene: from the start of the fight to its end, every live
// figure of both sides is inside the frame, for a small, a middling and the largest war, and a
// small war is seen from close by; the live counts stand over the crowds, and the survivors
// step apart at the end.
#include "engine/core/platform_info.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "game/gameplay/effects/run_feedback.h"
#include "game/gameplay/war/boss_war.h"
#include "run_fixture.h"

namespace td::test {
namespace {

struct WarCase {
    int player, boss;
};
void PrintTo(const WarCase& c, std::ostream* os) { *os << c.player << " v " << c.boss; }

class WarCameraTest : public RunTest, public ::testing::WithParamInterface<WarCase> {
  protected:
    static int LiveFigures(GameObject* parent) {
        int n = 0;
        for (auto& child : parent->children()) n += child->activeSelf() ? 1 : 0;
        return n;
    }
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
        for (GameObject* parent :
             {ChildMonsterPools::Instance().BlueObj.Get(), ChildMonsterPools::Instance().RedObj.Get()})
            for (auto& child : parent->children()) {
                if (!child->activeSelf()) continue;
                ++figures;
                float top = -1e9f, bottom = 1e9f;
                for (MeshRenderer* r : child->GetComponentsInChildren<MeshRenderer>()) {
                    Bounds b = r->worldBounds();
                    for (int i = 0; i < 8; ++i) {
                        glm::vec3 c{i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y,
                                    i & 4 ? b.max.z : b.min.z};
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
    ASSERT_TRUE(RunUntil(
        [] { return BossWar::Instance().SideOf(true).ready && BossWar::Instance().SideOf(false).ready; }, 60))
        << "the fight never began";
    RunFor(0.1);
    int checks = 0;
    float startHeight = 0;
    bool ended = false;
    while (!ended && checks < 400) {
        std::string why;
        float height = 0;
        ASSERT_TRUE(AllFiguresFramed(why, height))
            << c.player << " v " << c.boss << ", check " << checks << ": " << why;
        if (checks == 0) startHeight = height;
        // The live counts stand over the crowds.
        int blue = LiveFigures(ChildMonsterPools::Instance().BlueObj.Get());
        int red = LiveFigures(ChildMonsterPools::Instance().RedObj.Get());
        if (blue > 0) {
            EXPECT_EQ(p.feedback().LabelText(0), std::to_string(blue)) << "check " << checks;
        }
        if (red > 0) {
            EXPECT_EQ(p.feedback().LabelText(1), std::to_string(red)) << "check " << checks;
        }
        ++checks;
        ended = !RunUntil([] { return false; }, 0.25) && p._lastNumber >= 1.f;
    }
    EXPECT_GT(checks, 2);
    // The survivors step apart instead of standing on one spot.
    RunFor(1.0);
    std::vector<glm::vec3> standing;
    for (GameObject* parent :
         {ChildMonsterPools::Instance().BlueObj.Get(), ChildMonsterPools::Instance().RedObj.Get()})
        for (auto& child : parent->children())
            if (child->activeSelf()) standing.push_back(child->transform()->position());
    ASSERT_GE(standing.size(), 2u);
    float closest = 1e9f;
    for (size_t i = 0; i < standing.size(); ++i)
        for (size_t j = i + 1; j < standing.size(); ++j) {
            glm::vec2 d{standing[i].x - standing[j].x, standing[i].z - standing[j].z};
            closest = std::min(closest, glm::length(d));
        }
    EXPECT_GT(closest, 0.2f) << standing.size() << " survivors";
    // A figure's height on screen, as a share of the screen's, when the fight begins: a small war
    // is seen from close by.
    if (c.player + c.boss < 50) {
        EXPECT_GT(startHeight, 0.03f) << c.player << " v " << c.boss;
    }
    std::cerr << c.player << " v " << c.boss << ": figures " << startHeight * 100
              << "% of the screen's height\n";
}

INSTANTIATE_TEST_SUITE_P(Wars, WarCameraTest,
                         ::testing::Values(WarCase{10, 7}, WarCase{300, 280}, WarCase{1000, 900}),
                         [](const ::testing::TestParamInfo<WarCase>& i) {
                             return std::to_string(i.param.player) + "v" + std::to_string(i.param.boss);
                         });

}  // namespace
}  // namespace td::test
