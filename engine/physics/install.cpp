/*
 * Adds the three physics component types to the component registry; no simulation starts here,
 * since PhysicsSystem creates its PhysicsWorld when first asked for.
 */
#include "engine/physics/install.h"

#include "engine/core/field_codecs.h"
#include "engine/core/reflect.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/rigidbody.h"

namespace td {

void InstallPhysicsComponents() {
    ComponentRegistry::Add<BoxCollider>();
    ComponentRegistry::Add<Rigidbody>();
    ComponentRegistry::Add<CharacterController>();
}

}  // namespace td
