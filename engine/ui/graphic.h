// Graphic: the base of what a UI element draws (images, text). It has a tint colour and says
// whether presses stop at it (raycastTarget); the UI system lays it out and asks it for its
// triangles in draw order.
#pragma once
#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_mesh.h"

namespace td::ui {

class Graphic : public Component {
    TD_COMPONENT(Graphic, Component)
  public:
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("color", &Graphic::color)("raycastTarget", &Graphic::raycastTarget);
    }

    glm::vec4 color{1};
    bool raycastTarget = true;

    // A runtime multiplier on the colour (a button's pressed and disabled looks); not saved.
    void SetTint(const glm::vec4& tint) { m_tint = tint; }
    const glm::vec4& tint() const { return m_tint; }
    glm::vec4 DrawColor() const { return color * m_tint; }

    // Adds the element's triangles. local is its rectangle around its pivot (canvas units);
    // xform takes that to pixels.
    virtual void Populate(UiMesh& /*mesh*/, const Rect& /*local*/, const UiXform& /*xform*/) {}

  private:
    glm::vec4 m_tint{1};
};

}  // namespace td::ui
