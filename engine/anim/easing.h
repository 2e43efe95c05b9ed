// Easing curves for tweens: a named curve maps the linear progress t in [0, 1] of one pass to
// the eased progress (0 at t = 0, 1 at t = 1; Back and Elastic overshoot in between).
// The curves are tweeny's; this file only names them for the engine and for data files.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace td {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InSine,
    OutSine,
    InOutSine,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// The curve every tween uses unless it sets another.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// Eased progress for linear progress t (t is clamped to [0, 1]).
float EaseValue(Ease ease, float t);

// "OutQuad" <-> Ease::OutQuad (names as in the enum).
const char* EaseName(Ease ease);
std::optional<Ease> EaseFromName(std::string_view name);

}  // namespace td
