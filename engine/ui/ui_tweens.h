// Tweens of UI values, on the engine's tween system (same easing, loops, delays, completion and
// the same rule: a tween whose image is destroyed is dropped silently).
#pragma once
#include "engine/anim/tween.h"
#include "engine/ui/image.h"

namespace td::ui {

// Runs the image's fill amount from its value when the tween starts to `to`.
TweenHandle TweenFill(Image* image, float to, float duration);
// Runs a graphic's colour to `to` (alpha included).
TweenHandle TweenColor(Graphic* graphic, const glm::vec4& to, float duration);

}  // namespace td::ui
