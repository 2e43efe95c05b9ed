// FengChe: a windmill. On its first frame it starts an endless rotation of its local rotation to
// (0, 360000, 0) degrees over 9000 s through full turns, with the tween engine's default curve
// (no easing is chosen), so it keeps turning about its own vertical axis.
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include "engine/anim/tween.h"
#include "engine/core/reflect.h"

namespace td {

class FengChe : public Component {
    TD_COMPONENT(FengChe, Component)
  public:
    static constexpr float kTargetYaw = 360000.f;
    static constexpr float kDuration = 9000.f;

    void Start() override;

    TweenHandle spin() const { return m_spin; }

  private:
    TweenHandle m_spin;
};

}  // namespace td
