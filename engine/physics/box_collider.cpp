#include "engine/physics/box_collider.h"

#include "engine/core/field_codecs.h"

namespace td {

// Registers the box collider as a component, outside the header others include.
TD_REGISTER_COMPONENT(BoxCollider);

}  // namespace td
