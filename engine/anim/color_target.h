// ColorTarget: what a colour track of an animation writes to. A renderer component on the
// track's object implements it (for example by setting its material colour); the animation
// module knows nothing else about rendering.
#pragma once
#include <glm/vec4.hpp>

namespace td {

class ColorTarget {
  public:
    virtual ~ColorTarget() = default;
    // Linear RGBA, each in [0, 1] as authored (values outside are passed on unchanged).
    virtual void SetColor(const glm::vec4& rgba) = 0;
    // The colour itself when SetColor does nothing but store the value there (no other code
    // runs), else null: an effect's animator then writes it without a call.
    virtual glm::vec4* ColorStore() { return nullptr; }
};

}  // namespace td
