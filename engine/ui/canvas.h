// Canvas: the root of a tree of UI elements, drawn after the 3D scene.
//
// A top-level canvas (no canvas above it) covers the screen. Its scaler fits the reference
// resolution (750 x 1334, portrait) into the screen: scale = min(screen width / 750, screen
// height / 1334) pixels per canvas unit, so the whole reference screen always fits and the
// extra space of a taller or wider screen goes to whatever is anchored to those edges. The
// canvas's size in canvas units is the screen's size divided by the scale.
//
// Canvases draw in order of sortingOrder (lower first; equal ones in the order they are found,
// roots first, then depth-first). A canvas under another one draws as part of it, unless
// overrideSorting is on: then it draws in its own sortingOrder (overlay panels above the views).
#pragma once
#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/ui/rect_transform.h"

namespace td::ui {

class Canvas : public Component {
    TD_COMPONENT(Canvas, Component)
  public:
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("sortingOrder", &Canvas::sortingOrder)("overrideSorting", &Canvas::overrideSorting)(
            "referenceResolution", &Canvas::referenceResolution);
    }

    int sortingOrder = 0;
    bool overrideSorting = false;
    glm::vec2 referenceResolution{750, 1334};

    // Of the last layout pass: pixels per canvas unit and the canvas's size in canvas units
    // (top-level canvases; a nested one reports its root's).
    float scaleFactor() const { return m_scaleFactor; }
    glm::vec2 size() const { return m_size; }
    bool isRootCanvas() const;

    void Awake() override;
    void OnDestroy() override;

  private:
    friend class UiSystem;
    float m_scaleFactor = 1;
    glm::vec2 m_size{750, 1334};
};

// The scaler's arithmetic, for a screen of the given pixels.
struct CanvasFit {
    float scale = 1;
    glm::vec2 size{0};  // canvas units
};
CanvasFit FitCanvas(glm::vec2 screenPixels, glm::vec2 referenceResolution);

}  // namespace td::ui
