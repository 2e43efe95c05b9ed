// RectTransform: where a UI element sits inside its parent's rectangle, in canvas units (the
// 750 x 1334 reference screen scaled to fit).
//
//   anchorMin, anchorMax  corners of the anchor box, as fractions of the parent's rectangle
//                         (equal: the element keeps its size; apart: it stretches with the parent)
//   pivot                 the point of the element that anchoredPosition places, and the point
//                         the object's scale shrinks towards (0..1 from the bottom-left)
//   anchoredPosition      the pivot's offset from its place in the anchor box
//   sizeDelta             the element's size less the anchor box's size (its size when the
//                         anchors meet)
//
// The object's Transform still counts: its local position (x, y) moves the element on top of
// the layout, in canvas units, and its local scale (x, y) scales it and its children about the
// pivot, so the engine's move and scale tweens work on UI as on 3D objects. A scale of 0 hides
// the element from drawing and from presses.
//
// A direct child of a top-level canvas is laid out inside the screen's safe area (clear of a
// notch and the home indicator) unless ignoreSafeArea is set (full-screen backgrounds, blockers).
#pragma once
#include <glm/vec2.hpp>

#include "engine/core/component.h"

namespace td::ui {

// An axis-aligned rectangle.
struct Rect {
    glm::vec2 min{0}, max{0};
    glm::vec2 size() const { return max - min; }
    glm::vec2 center() const { return (min + max) * 0.5f; }
    bool Contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    bool operator==(const Rect&) const = default;
};

// Where a node's own coordinates land on the screen: pixel = origin + scale * local. A node's
// local coordinates put its pivot at 0; canvas units times the canvas's scale factor are pixels.
struct UiXform {
    glm::vec2 origin{0};
    glm::vec2 scale{1};
    glm::vec2 Apply(glm::vec2 local) const { return origin + scale * local; }
    Rect Apply(const Rect& r) const;
};

class RectTransform : public Component {
    TD_COMPONENT(RectTransform, Component)
  public:
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("anchorMin", &RectTransform::anchorMin)("anchorMax", &RectTransform::anchorMax)(
            "pivot", &RectTransform::pivot)("anchoredPosition", &RectTransform::anchoredPosition)(
            "sizeDelta", &RectTransform::sizeDelta)("ignoreSafeArea", &RectTransform::ignoreSafeArea);
    }

    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 anchoredPosition{0};
    glm::vec2 sizeDelta{100, 100};
    bool ignoreSafeArea = false;

    // Corners measured from the anchor box's corners (Unity's offsets); setting them keeps the
    // anchors and the pivot.
    glm::vec2 offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
    glm::vec2 offsetMax() const { return anchoredPosition + sizeDelta * (glm::vec2(1) - pivot); }
    void SetOffsets(glm::vec2 offsetMin, glm::vec2 offsetMax);
    // Fills the parent: anchors at its corners, no offsets.
    void Stretch();
    // Keeps the anchors; sets the size the element has (sizeDelta for meeting anchors).
    void SetSize(glm::vec2 size);

    // The element's own rectangle around its pivot, for a parent rectangle of the given size.
    Rect LocalRectIn(glm::vec2 parentSize, glm::vec2* pivotInParent, glm::vec2 parentMin) const;

    // Results of the last layout pass (UiSystem): the rectangle on the screen in pixels, its
    // size in canvas units, and the frame it was laid out (0 = never, or not on a drawn canvas).
    const Rect& screenRect() const { return m_screenRect; }
    glm::vec2 rectSize() const { return m_localSize; }
    uint64_t layoutFrame() const { return m_layoutFrame; }

  private:
    friend class UiSystem;
    Rect m_screenRect;
    glm::vec2 m_localSize{0};
    uint64_t m_layoutFrame = 0;
};

}  // namespace td::ui
