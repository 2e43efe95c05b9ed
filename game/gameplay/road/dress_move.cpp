/*
 * Records an element's pose on Awake, then applies up to three motions per frame in a fixed order:
 * slide, spin, orbit. Start returns a sliding element to the recorded position, so it needs Awake
 * to have run.
 */
#include "game/gameplay/road/dress_move.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/field_codecs.h"
#include "engine/core/transform.h"

namespace td {

void DressMove::Awake() {
    Transform* t = transform();
    _localScale = t->localScale();
    _startPos = t->position();
    aroundV3 = {0, _startPos.y, _startPos.z};
}

void DressMove::Start() {
    if (isMove) {
        transform()->SetPosition(_startPos);
        isL = true;
    }
}

void DressMove::Update() {
    Transform* t = transform();
    if (isMove) {
        if (isL) {
            // The limit is tested after the step, so the element can overshoot it by up to one
            // step before turning.
            t->Translate({-_moveSpeed, 0, 0}, Space::World);
            if (t->position().x <= -kSweepLimit) isL = false;
        } else {
            t->Translate({_moveSpeed, 0, 0}, Space::World);
            if (t->position().x >= kSweepLimit) isL = true;
        }
    }
    if (isRotate) t->Rotate({0, _rotateSpeed, 0}, Space::Self);
    if (isAroundRotate) {
        // Turn position and orientation together about the world vertical through aroundV3.
        const glm::quat turn = EulerToQuat({0, _aroundSpeed, 0});
        // Taken after the slide, so the orbit radius follows this frame's position.
        const glm::vec3 offset = t->position() - aroundV3;
        t->SetPositionAndRotation(aroundV3 + turn * offset, turn * t->rotation());
    }
}

}  // namespace td
