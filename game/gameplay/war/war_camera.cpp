#include "game/gameplay/war/war_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/tween.h"
#include "engine/core/transform.h"

namespace td {

void WarFrameBox::Add(const glm::vec3& p, float radius, float height) {
    glm::vec3 lo{p.x - radius, std::min(p.y, 0.f), p.z - radius};
    glm::vec3 hi{p.x + radius, std::max(p.y, 0.f) + height, p.z + radius};
    if (empty) {
        min = lo;
        max = hi;
        empty = false;
        return;
    }
    min = glm::min(min, lo);
    max = glm::max(max, hi);
}

WarShot FrameWarBox(const WarFrameBox& box, const glm::quat& rotation, const glm::vec3& eyeOffset,
                    float fovYDegrees, float aspect, float margin, float minDistance, float freeTop,
                    float freeBottom) {
    WarShot shot;
    if (box.empty) return shot;
    shot.centre = {(box.min.x + box.max.x) * 0.5f, 0.f, (box.min.z + box.max.z) * 0.5f};
    const float tanFull = std::tan(glm::radians(fovYDegrees) * 0.5f);
    // The band left free, in screen units of -1 (bottom) .. 1 (top): its middle and half height.
    const float mid = freeBottom - freeTop;
    const float half = 1.f - freeTop - freeBottom;
    float tanY = tanFull * half * (1.f - margin);
    float tanX = tanFull * (1.f - margin) * aspect;
    if (!(tanX > 0) || !(tanY > 0)) return shot;
    // The camera stands at centre - forward * D, lifted along its own up by s = -mid tanFull D so
    // that the centre is seen at the band's middle. In its own axes a corner p then sits at
    // q = q0 + (0, -s, D) with q0 = R^-1 (p - centre) - eyeOffset, and is seen when
    // |q.x| <= tanX q.z and |q.y - mid tanFull q.z| <= tanY q.z, that is when
    // |q0.y - mid tanFull q0.z| <= tanY (q0.z + D).
    glm::quat inv = glm::inverse(rotation);
    float d = minDistance;
    for (int i = 0; i < 8; ++i) {
        glm::vec3 p{i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y,
                    i & 4 ? box.max.z : box.min.z};
        glm::vec3 q0 = inv * (p - shot.centre) - eyeOffset;
        d = std::max(d, std::max(std::fabs(q0.x) / tanX, std::fabs(q0.y - mid * tanFull * q0.z) / tanY) - q0.z);
    }
    shot.distance = d;
    shot.centre += rotation * glm::vec3(0, -mid * tanFull * d, 0);
    return shot;
}

glm::vec3 SpreadPlace(const glm::vec3& middle, int i, float spacing) {
    // Sunflower seeds: even spacing, no rings, no gaps.
    const float golden = 2.39996323f;
    float r = spacing * std::sqrt(float(i) + 0.5f);
    float a = float(i) * golden;
    return middle + glm::vec3(std::cos(a) * r, 0, std::sin(a) * r);
}

void SpreadSurvivors(const std::vector<Transform*>& survivors, float spacing) {
    if (survivors.size() < 2) return;
    glm::vec3 middle(0);
    for (Transform* t : survivors) middle += t->position();
    middle /= float(survivors.size());
    // The nearest places go to the figures nearest the middle, so nobody crosses the crowd.
    std::vector<Transform*> order = survivors;
    std::stable_sort(order.begin(), order.end(), [&middle](Transform* a, Transform* b) {
        glm::vec3 da = a->position() - middle, db = b->position() - middle;
        return da.x * da.x + da.z * da.z < db.x * db.x + db.z * db.z;
    });
    for (size_t i = 0; i < order.size(); ++i) {
        glm::vec3 to = SpreadPlace(middle, int(i), spacing);
        to.y = order[i]->position().y;
        Tween::Move(order[i], to, 0.35f).SetEase(Ease::OutQuad);
    }
}

}  // namespace td
