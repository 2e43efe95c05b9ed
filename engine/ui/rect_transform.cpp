/*
 * Turns an element's anchors, pivot and sizes into a rectangle, and sets those fields back from
 * offsets or a wanted size.
 */
#include "engine/ui/rect_transform.h"

#include <glm/common.hpp>

namespace td::ui {

Rect UiXform::Apply(const Rect& r) const {
    // A negative scale swaps the corners, so they are sorted again to keep min below max.
    glm::vec2 a = Apply(r.min), b = Apply(r.max);
    return {glm::min(a, b), glm::max(a, b)};
}

void RectTransform::SetOffsets(glm::vec2 omin, glm::vec2 omax) {
    sizeDelta = omax - omin;
    anchoredPosition = omin + sizeDelta * pivot;
}

void RectTransform::Stretch() {
    anchorMin = glm::vec2(0);
    anchorMax = glm::vec2(1);
    SetOffsets(glm::vec2(0), glm::vec2(0));
}

void RectTransform::SetSize(glm::vec2 size) {
    // The anchor box's size is only known against a parent; with meeting anchors it is 0.
    glm::vec2 box = m_localSize - sizeDelta;
    if (anchorMin == anchorMax) box = glm::vec2(0);
    // In an anchor box 300 wide, a size of 200 gives a sizeDelta of -100.
    sizeDelta = size - box;
}

Rect RectTransform::LocalRectIn(glm::vec2 parentSize, glm::vec2* pivotInParent, glm::vec2 parentMin) const {
    glm::vec2 aMin = parentMin + parentSize * anchorMin;
    glm::vec2 aMax = parentMin + parentSize * anchorMax;
    glm::vec2 size = (aMax - aMin) + sizeDelta;
    glm::vec2 pivotPos = aMin + (aMax - aMin) * pivot + anchoredPosition;
    if (pivotInParent) *pivotInParent = pivotPos;
    // Relative to the pivot: a size of 360 with pivot 0.5 spans -180 to 180.
    return {-size * pivot, size * (glm::vec2(1) - pivot)};
}

}  // namespace td::ui
