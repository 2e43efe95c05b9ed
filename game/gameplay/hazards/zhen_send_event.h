// ZhenSendEvent: the animation-event relay. Animation events of its object's states call these
// methods by name; they pass the moment on to the player over the message bus, or play the
// hammer's smash effect where the hammer head lands.
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include <glm/vec3.hpp>
#include <string>

#include "engine/core/reflect.h"

namespace td {

class ZhenSendEvent : public Component {
    TD_COMPONENT(ZhenSendEvent, Component)
  public:
    static constexpr const char* kHammerEffect = "Bundles/NewEffect/Prefab/number_hammer";
    static constexpr float kHammerEffectTime = 1.0f;
    // Where the hammer head lands, from the object's position.
    static constexpr glm::vec3 kHammerOffset{1.9f, -1.08f, 0.f};

    // Dispatch PlayNumberAnimator.
    void PlayNumberAnimator();
    // Dispatch PlayZhuanTiaoShiAnimator.
    void PlayZhuanTiaoShiAnimator();
    // Dispatch PlayNumberTiaoShiAnimator with 0.
    void PlayNumberTiaoShiAnimator();
    // The hammer effect for 1 s at the object's position + (1.9, -1.08, 0).
    void ChuiZiEffect();

    bool InvokeEventMethod(const std::string& method, const EventArg& arg) override;
};

}  // namespace td
