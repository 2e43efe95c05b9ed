// BoxCollider: a box volume, `size` across and offset by `center`, both in the object's local
// space, so the transform's scale scales the box. Road pieces, gates, obstacles, plates and the
// battle figures are all boxes.
#pragma once
#include <glm/vec3.hpp>

#include "engine/physics/collider.h"

namespace td {

class BoxCollider : public Collider {
    TD_COMPONENT(BoxCollider, Collider)
  public:
    glm::vec3 size{1};
    glm::vec3 center{0};

    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("size", &BoxCollider::size)("center", &BoxCollider::center);
    }
};

}  // namespace td
