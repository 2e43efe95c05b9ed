// DressMove, the pose-and-motion component of road elements: the recorded pose, the sweep between
// x = -0.5 and +0.5, the spin and the orbit, all steps per frame.
#include "game/gameplay/road/dress_move.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <vector>

#include "engine/core/platform_info.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "game/gameplay/road/camera_adjust.h"
#include "road_fixture.h"

namespace td::test {
namespace {

using DressMoveTest = RoadTest;

DressMove* Element(const glm::vec3& pos, const glm::vec3& scale = glm::vec3(1)) {
    GameObject* go = GameObject::Create("Element");
    go->transform()->SetPosition(pos);
    go->transform()->SetLocalScale(scale);
    return go->AddComponent<DressMove>();
}

TEST_F(DressMoveTest, CreationRecordsThePose) {
    GameObject* parent = GameObject::Create("Road");
    parent->transform()->SetPosition({0, 0, 30});
    GameObject* go = GameObject::Create("Gate", parent->transform());
    go->transform()->SetLocalPosition({0.8f, 0.5f, 4});
    go->transform()->SetLocalScale({2, 3, 4});
    auto* d = go->AddComponent<DressMove>();
    EXPECT_EQ(d->_startPos, glm::vec3(0.8f, 0.5f, 34)) << "the world position";
    EXPECT_EQ(d->_localScale, glm::vec3(2, 3, 4));
    EXPECT_EQ(d->aroundV3, glm::vec3(0, 0.5f, 34)) << "the axis point: x = 0 at the created height and depth";
    EXPECT_FALSE(d->isMove || d->isRotate || d->isAroundRotate);
    EXPECT_FLOAT_EQ(d->_moveSpeed, 0.002f);
    EXPECT_FLOAT_EQ(d->_rotateSpeed, 0.5f);
    EXPECT_FLOAT_EQ(d->_aroundSpeed, 0.5f);
}

struct Sweep {
    float startX;
    float speed;
    float expectMin;  // the turning points the sweep reaches
    float expectMax;
};
void PrintTo(const Sweep& c, std::ostream* os) {
    *os << "from x " << c.startX << " at " << c.speed << " a frame";
}

class DressMoveSweep : public RoadTest, public ::testing::WithParamInterface<Sweep> {};

TEST_P(DressMoveSweep, StartsAtTheRecordedPointHeadsForMinusXAndTurnsAtTheLimits) {
    const Sweep& c = GetParam();
    DressMove* d = Element({c.startX, 0, 12});
    d->isMove = true;
    d->_moveSpeed = c.speed;
    d->isL = false;
    // Moved after creation: the first frame puts it back where it was created, heading left.
    d->transform()->SetPosition({3, 0, 12});
    std::vector<float> xs;
    for (int i = 0; i < 400; ++i) {
        Frames(1);
        xs.push_back(d->transform()->position().x);
        EXPECT_FLOAT_EQ(d->transform()->position().z, 12);
    }
    EXPECT_NEAR(xs[0], c.startX - c.speed, 1e-4f) << "the first step goes towards -x from the recorded point";
    float lo = xs[0], hi = xs[0];
    for (float x : xs) lo = std::min(lo, x), hi = std::max(hi, x);
    EXPECT_NEAR(lo, c.expectMin, 1e-3f);
    EXPECT_NEAR(hi, c.expectMax, 1e-3f);
    // It turns exactly on the step that reaches a limit, and only there.
    for (size_t i = 2; i < xs.size(); ++i) {
        const float before = xs[i - 1] - xs[i - 2], now = xs[i] - xs[i - 1];
        if (before * now < 0) {
            if (before < 0)
                EXPECT_LE(xs[i - 1], -DressMove::kSweepLimit + 1e-5f);
            else
                EXPECT_GE(xs[i - 1], DressMove::kSweepLimit - 1e-5f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, DressMoveSweep,
    ::testing::Values(Sweep{0.3f, 0.045f, -0.51f, 0.525f},  // small steps just past the limits
                      Sweep{0.3f, 0.3f, -0.6f, 0.6f},       // big steps: well past, then back
                      Sweep{-0.8f, 0.07f, -0.87f, 0.53f}    // created outside: one step, then turns
                      ));

TEST_F(DressMoveTest, SpinTurnsAboutTheOwnVerticalAxisPerFrame) {
    DressMove* d = Element({0.5f, 0, 20});
    d->transform()->SetLocalEulerAngles({0, 10, 0});
    d->isRotate = true;
    d->_rotateSpeed = 3;
    Frames(10, 1.0f / 30);  // a slower frame rate turns just as far per frame
    EXPECT_NEAR(d->transform()->localEulerAngles().y, 40, 1e-3f);
    EXPECT_EQ(d->transform()->position(), glm::vec3(0.5f, 0, 20));
}

TEST_F(DressMoveTest, OrbitCirclesTheRoadCentreLine) {
    DressMove* d = Element({0.8f, 0.5f, 12});
    d->isAroundRotate = true;
    d->_aroundSpeed = 90;
    const glm::vec3 expected[] = {{0, 0.5f, 11.2f}, {-0.8f, 0.5f, 12}, {0, 0.5f, 12.8f}, {0.8f, 0.5f, 12}};
    for (const glm::vec3& e : expected) {
        Frames(1);
        const glm::vec3 p = d->transform()->position();
        EXPECT_NEAR(glm::distance(p, e), 0, 1e-4f) << p.x << " " << p.y << " " << p.z;
    }
    // The element faces the way it goes round: after a full turn it faces as before.
    EXPECT_NEAR(std::fmod(d->transform()->eulerAngles().y + 360, 360), 0, 1e-2f);
}

TEST_F(DressMoveTest, CameraAdjustKeepsTheDesignWidth) {
    struct Case {
        int w, h;
        float size;
    };
    const Case cases[] = {
        {750, 1664, 5.0f}, {1080, 2340, 4.8828125f}, {1080, 1920, 4.00641f}, {1500, 3328, 5.0f}};
    for (const Case& c : cases) {
        Screen::SetSize(c.w, c.h);
        GameObject* go = GameObject::Create("Eye");
        auto* cam = go->AddComponent<Camera>();
        cam->orthographic = true;
        auto* adjust = go->AddComponent<CameraAdjust>();
        Frames(1);
        EXPECT_NEAR(cam->orthographicSize, c.size, 1e-4f) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(adjust->factWidth, float(c.w));
        EXPECT_FLOAT_EQ(adjust->factHeight, float(c.h));
    }
    Screen::SetSize(750, 1334);
}

}  // namespace
}  // namespace td::test
