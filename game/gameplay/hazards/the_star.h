// TheStar: a twinkling star beside the road. Every time its object is enabled it waits a random
// time between 0 and 2 s and then plays its clip "starShakeAnima" on the object's simple clip
// player, so a row of stars does not twinkle in step.
#pragma once
#include "engine/anim/animation.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/task.h"

namespace td {

class TheStar : public Component {
    TD_COMPONENT(TheStar, Component)
  public:
    static constexpr const char* kClip = "starShakeAnima";
    static constexpr float kMaxDelay = 2.0f;

    Ref<Animation> anima;

    void Awake() override;
    void OnEnable() override;

  private:
    Task Shake(float delay);
};

}  // namespace td
