// DressMove: the pose-and-motion component of every road element. At creation it records the
// element's local scale and world position (TheRoad.Info puts the element back there); it can slide
// the element left and right between world x = -0.5 and +0.5, spin it about its own vertical axis
// and orbit it about the vertical line x = 0 through its created height and depth. The three
// motions are steps per frame, not per second.
#pragma once
#include <glm/vec3.hpp>

#include "engine/core/reflect.h"

namespace td {

class DressMove : public Component {
    TD_COMPONENT(DressMove, Component)
  public:
    static constexpr float kSweepLimit = 0.5f;

    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("isMove", &DressMove::isMove)("_moveSpeed", &DressMove::_moveSpeed)("isL", &DressMove::isL)(
            "isRotate", &DressMove::isRotate)("_rotateSpeed", &DressMove::_rotateSpeed)(
            "_localScale", &DressMove::_localScale)("_startPos", &DressMove::_startPos)(
            "isAroundRotate", &DressMove::isAroundRotate)("_aroundSpeed", &DressMove::_aroundSpeed)(
            "aroundV3", &DressMove::aroundV3);
    }

    // Slide left and right; step in world units per frame; true = heading towards -x.
    bool isMove = false;
    float _moveSpeed = 0.002f;
    bool isL = true;
    // Spin about the own vertical axis, degrees per frame.
    bool isRotate = false;
    float _rotateSpeed = 0.5f;
    // Pose recorded at creation.
    glm::vec3 _localScale{1, 1, 1};
    glm::vec3 _startPos{0, 0, 0};
    // Orbit about the vertical line through aroundV3, degrees per frame.
    bool isAroundRotate = false;
    float _aroundSpeed = 0.5f;
    glm::vec3 aroundV3{0, 0, 0};

    void Awake() override;
    void Start() override;
    void Update() override;
};

}  // namespace td
