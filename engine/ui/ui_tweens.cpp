/*
 * Both tweens run a plain progress value from 0 to 1 and blend from a start captured on their
 * first step. The target is held through a Ref, so a step after its destruction changes nothing.
 */
#include "engine/ui/ui_tweens.h"

#include <glm/common.hpp>
#include <memory>

namespace td::ui {

TweenHandle TweenFill(Image* image, float to, float duration) {
    if (!image) return {};
    Ref<Image> ref(image);
    // The start value is read when the tween starts (after any delay), as for transforms.
    auto from = std::make_shared<float>(-1.f);
    return Tween::Float(image, 0.f, 1.f, duration, [ref, from, to](float t) {
        Image* img = ref.Get();
        if (!img) return;
        // A negative value marks a start not yet read. From 0.2 to 0.6, t = 0.5 gives 0.4.
        if (*from < 0) *from = img->fillAmount;
        img->fillAmount = *from + (to - *from) * t;
    });
}

TweenHandle TweenColor(Graphic* graphic, const glm::vec4& to, float duration) {
    if (!graphic) return {};
    Ref<Graphic> ref(graphic);
    auto from = std::make_shared<glm::vec4>(-1.f);
    return Tween::Float(graphic, 0.f, 1.f, duration, [ref, from, to](float t) {
        Graphic* g = ref.Get();
        if (!g) return;
        if (from->x < 0) *from = g->color;
        g->color = glm::mix(*from, to, t);
    });
}

}  // namespace td::ui
