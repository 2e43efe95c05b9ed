// NpcAnima: a character standing by the road. Every time its object is enabled it plays one of
// "fail_1", "fail_2", "victory_1" and "victory_2" on its animator, drawn evenly.
#pragma once
#include "engine/anim/animator.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"

namespace td {

class NpcAnima : public Component {
    TD_COMPONENT(NpcAnima, Component)
  public:
    static constexpr const char* kStates[4] = {"fail_1", "fail_2", "victory_1", "victory_2"};

    Ref<Animator> anima;

    void Awake() override;
    void OnEnable() override;
};

}  // namespace td
