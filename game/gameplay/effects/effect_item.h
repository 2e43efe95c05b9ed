// EffectItem: an effect object handed out by an EffectPool. It gives itself back to its pool 2 s
// after it was taken, counting in game time while its object is live.
#pragma once
#include "engine/core/reflect.h"
#include "game/frame/pooled_behavior_unit.h"

namespace td {

class EffectItem : public Pooled_BehaviorUnit {
    TD_COMPONENT(EffectItem, Pooled_BehaviorUnit)
  public:
    static constexpr float kLifetime = 2.0f;

    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("t", &EffectItem::t);
    }

    // Seconds since the item was last returned or created.
    float t = 0;

  protected:
    void OnUpdate() override;
};

}  // namespace td
