// The war camera's shot with the game's screen up: the crowds' box is framed into the band the
// run HUD (above) and the versus panel with the banner (below) leave free, not behind them.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "game/gameplay/war/war_camera.h"

namespace td {
namespace {

struct Band {
    float top, bottom;
};

// Where p lands on a screen of height 1 (0 bottom, 1 top) and width aspect, seen by a camera at
// `eye` turned `rot` with the vertical field of view fovY.
glm::vec2 Project(const glm::vec3& p, const glm::vec3& eye, const glm::quat& rot, float fovY, float aspect) {
    glm::vec3 q = glm::inverse(rot) * (p - eye);
    float t = std::tan(glm::radians(fovY) * 0.5f);
    return {0.5f + 0.5f * q.x / (q.z * t * aspect), 0.5f + 0.5f * q.y / (q.z * t)};
}

TEST(WarCameraBand, TheBoxLiesBetweenTheBandsTheScreenCovers) {
    const glm::quat rot = glm::angleAxis(glm::radians(50.f), glm::vec3(1, 0, 0));  // looking down
    const glm::vec3 forward = rot * glm::vec3(0, 0, 1);
    const float fov = 60, aspect = 750.f / 1334.f, margin = 0.12f;
    WarFrameBox box;
    box.Add({-1.5f, 0, 10}, 0.16f, 0.45f);  // the player's crowd, near
    box.Add({1.2f, 0, 16}, 0.16f, 0.45f);   // the boss's, far
    for (Band band : {Band{0, 0}, Band{0.27f, 0.22f}, Band{0.4f, 0.1f}}) {
        WarShot shot = FrameWarBox(box, rot, glm::vec3(0), fov, aspect, margin, 2.5f, band.top, band.bottom);
        const glm::vec3 eye = shot.centre - forward * shot.distance;
        float lowest = 1, highest = 0;
        for (int i = 0; i < 8; ++i) {
            glm::vec3 p{i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y, i & 4 ? box.max.z : box.min.z};
            glm::vec2 s = Project(p, eye, rot, fov, aspect);
            EXPECT_GE(s.x, 0.f);
            EXPECT_LE(s.x, 1.f);
            lowest = std::min(lowest, s.y);
            highest = std::max(highest, s.y);
        }
        EXPECT_GE(lowest, band.bottom - 1e-4f) << "under the versus panel, band " << band.top << "/" << band.bottom;
        EXPECT_LE(highest, 1 - band.top + 1e-4f) << "behind the HUD, band " << band.top << "/" << band.bottom;
        // As close as the band allows: the box fills it to within its margin at one end.
        const float free = 1 - band.top - band.bottom;
        EXPECT_GT(highest - lowest, free * (1 - margin) * 0.5f) << "band " << band.top << "/" << band.bottom;
    }
}

}  // namespace
}  // namespace td
