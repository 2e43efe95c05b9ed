// CameraAdjust: keeps the visible width of the design resolution (750 x 1664) on every screen. On
// its first frame it sets the orthographic size of the camera on its object to
// initOrthoSize x (initWidth / initHeight) / (screen width / screen height).
#pragma once
#include "engine/core/reflect.h"

namespace td {

class CameraAdjust : public Component {
    TD_COMPONENT(CameraAdjust, Component)
  public:
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("initOrthoSize", &CameraAdjust::initOrthoSize)("initWidth", &CameraAdjust::initWidth)(
            "initHeight", &CameraAdjust::initHeight)("factOrthoSize", &CameraAdjust::factOrthoSize)(
            "factWidth", &CameraAdjust::factWidth)("factHeight", &CameraAdjust::factHeight);
    }

    float initOrthoSize = 5;
    float initWidth = 750;
    float initHeight = 1664;
    float factOrthoSize = 0;
    float factWidth = 0;
    float factHeight = 0;

    void Start() override;
};

}  // namespace td
