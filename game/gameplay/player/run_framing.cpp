#include "game/gameplay/player/run_framing.h"

#include <algorithm>
#include <cmath>

namespace td {

namespace {

// The digit rig's layout: a digit is 1 unit tall and at most 0.9 wide, the digits' centres are
// 0.92 apart, and the rig is drawn 6.85 times the body's scale.
constexpr float kRigScale = 6.85f;
constexpr float kDigitWidth = 0.9f;
constexpr float kDigitStep = 0.92f;

// Share of the screen the number may take across and up.
constexpr float kWidthShare = 0.58f;
constexpr float kHeightShare = 0.55f;

// Model-space layout of the waiting pose at rest scale: the feet's soles are 0.04 below the feet's
// origin and 0.08 tall; the digit's bottom sits 0.045 above the feet's top.
constexpr float kSoleBelowFeet = 0.04f;
constexpr float kFeetHeight = 0.08f;
constexpr float kDigitGap = 0.045f;

}  // namespace

int ShownDigitCount(int value) {
    if (value < 10) return 1;
    if (value < 100) return 2;
    return 3;
}

NumberExtent NumberExtentFor(int value, float bodyScale) {
    float size = kRigScale * bodyScale;
    int digits = ShownDigitCount(value);
    return {size * (kDigitWidth + kDigitStep * float(digits - 1)), size};
}

RunFraming FramingFor(const NumberExtent& number, const NumberExtent& rest, float fovYDegrees, float aspect,
                      float viewDistance) {
    RunFraming f;
    float tanY = std::tan(fovYDegrees * 0.5f * 3.14159265f / 180.f);
    float tanX = tanY * aspect;
    if (!(tanY > 0) || !(tanX > 0) || !(viewDistance > 0)) return f;
    // What fits at the camera's rest distance, then how much farther the camera must be.
    float fitWidth = kWidthShare * 2.f * viewDistance * tanX;
    float fitHeight = kHeightShare * 2.f * viewDistance * tanY;
    f.pull = std::max({1.f, number.width / fitWidth, number.height / fitHeight});
    // The number grows up from its feet: its middle rises by half its growth.
    f.lift = std::max(0.f, (number.height - rest.height) * 0.5f);
    return f;
}

NumberStance NumberStanceFor(float bodyScale, float restScale, float restFeetY) {
    NumberStance s;
    float k = restScale > 0 ? std::max(1.f, bodyScale / restScale) : 1.f;
    float restHalf = 0.5f * kRigScale * restScale;
    // The soles stay where they are; feet and gap grow with the number.
    float sole = restFeetY - kSoleBelowFeet;
    s.feetScale = k;
    s.feetY = sole + kSoleBelowFeet * k;
    float rest = restFeetY - kSoleBelowFeet + kFeetHeight + kDigitGap + restHalf;  // the body's rest y
    s.bodyY = sole + (kFeetHeight + kDigitGap + restHalf) * k - rest;
    return s;
}

}  // namespace td
