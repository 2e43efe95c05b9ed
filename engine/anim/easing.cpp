/*
 * Maps each Ease to its name and its tweeny curve through one constant table. The table is ordered
 * like the enum, so a curve is found by index, while a lookup by name walks the entries. EaseValue
 * clamps the progress and settles both ends itself before it calls a curve.
 */
#include "engine/anim/easing.h"

#include <algorithm>
#include <array>

#include "engine/anim/tweeny_easing.h"

namespace td {
namespace {

using E = tweeny::easing;

// The ease field repeats the entry's own index, so that the order can be checked at compile time
// and EaseFromName can return it.
struct EaseEntry {
    Ease ease;
    const char* name;
    float (*fn)(float);
};

// Runs a curve from 0 to 1, so the value it returns is the eased progress itself. Each instance is
// a plain function whose address fits in the table.
template <class Curve>
float Run(float t) {
    return Curve::template run<float>(t, 0.f, 1.f);
}

constexpr std::array<EaseEntry, 31> kEases = {{
    {Ease::Linear, "Linear", Run<E::linearEasing>},
    {Ease::InQuad, "InQuad", Run<E::quadraticInEasing>},
    {Ease::OutQuad, "OutQuad", Run<E::quadraticOutEasing>},
    {Ease::InOutQuad, "InOutQuad", Run<E::quadraticInOutEasing>},
    {Ease::InCubic, "InCubic", Run<E::cubicInEasing>},
    {Ease::OutCubic, "OutCubic", Run<E::cubicOutEasing>},
    {Ease::InOutCubic, "InOutCubic", Run<E::cubicInOutEasing>},
    {Ease::InQuart, "InQuart", Run<E::quarticInEasing>},
    {Ease::OutQuart, "OutQuart", Run<E::quarticOutEasing>},
    {Ease::InOutQuart, "InOutQuart", Run<E::quarticInOutEasing>},
    {Ease::InQuint, "InQuint", Run<E::quinticInEasing>},
    {Ease::OutQuint, "OutQuint", Run<E::quinticOutEasing>},
    {Ease::InOutQuint, "InOutQuint", Run<E::quinticInOutEasing>},
    {Ease::InSine, "InSine", Run<E::sinusoidalInEasing>},
    {Ease::OutSine, "OutSine", Run<E::sinusoidalOutEasing>},
    {Ease::InOutSine, "InOutSine", Run<E::sinusoidalInOutEasing>},
    {Ease::InExpo, "InExpo", Run<E::exponentialInEasing>},
    {Ease::OutExpo, "OutExpo", Run<E::exponentialOutEasing>},
    {Ease::InOutExpo, "InOutExpo", Run<E::exponentialInOutEasing>},
    {Ease::InCirc, "InCirc", Run<E::circularInEasing>},
    {Ease::OutCirc, "OutCirc", Run<E::circularOutEasing>},
    {Ease::InOutCirc, "InOutCirc", Run<E::circularInOutEasing>},
    {Ease::InBack, "InBack", Run<E::backInEasing>},
    {Ease::OutBack, "OutBack", Run<E::backOutEasing>},
    {Ease::InOutBack, "InOutBack", Run<E::backInOutEasing>},
    {Ease::InElastic, "InElastic", Run<E::elasticInEasing>},
    {Ease::OutElastic, "OutElastic", Run<E::elasticOutEasing>},
    {Ease::InOutElastic, "InOutElastic", Run<E::elasticInOutEasing>},
    {Ease::InBounce, "InBounce", Run<E::bounceInEasing>},
    {Ease::OutBounce, "OutBounce", Run<E::bounceOutEasing>},
    {Ease::InOutBounce, "InOutBounce", Run<E::bounceInOutEasing>},
}};

// Entry indexes by enum value, so a swapped or missing row would silently give another curve. Too
// few rows also fail here: the array's remaining entries are zero, which reads as Linear.
static_assert(
    [] {
        for (size_t i = 0; i < kEases.size(); ++i)
            if (kEases[i].ease != Ease(i)) return false;
        return kEases.back().ease == Ease::InOutBounce;
    }(),
    "the table lists every Ease in enum order");

// A value outside the enum, for example a cast integer, gets the default curve's entry instead of
// reading past the table.
const EaseEntry& Entry(Ease ease) {
    size_t i = size_t(ease);
    return i < kEases.size() ? kEases[i] : kEases[size_t(kDefaultEase)];
}

}  // namespace

float EaseValue(Ease ease, float t) {
    t = std::clamp(t, 0.f, 1.f);
    // The exact ends, whatever rounding (or the exponential curves' tiny offsets) would give.
    if (t <= 0.f) return 0.f;
    if (t >= 1.f) return 1.f;
    return Entry(ease).fn(t);
}

// A value outside the enum yields the default's name, "OutQuad".
const char* EaseName(Ease ease) {
    return Entry(ease).name;
}

// The match is exact and case-sensitive: "outquad" gives nullopt.
std::optional<Ease> EaseFromName(std::string_view name) {
    for (auto& e : kEases)
        if (name == e.name) return e.ease;
    return std::nullopt;
}

}  // namespace td
