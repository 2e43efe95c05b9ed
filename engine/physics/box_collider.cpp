#include "engine/physics/box_collider.h"

#include "engine/core/reflect.h"

namespace td {

TD_REGISTER_COMPONENT(BoxCollider);

}  // namespace td
