#include "engine/render/light.h"

#include <glm/geometric.hpp>

#include "engine/core/field_codecs.h"
#include "engine/core/world.h"

namespace td {

TD_REGISTER_COMPONENT(Light);

Light* Light::main() {
    World* world = World::CurrentOrNull();
    return world ? main(*world) : nullptr;
}

Light* Light::main(World& world) {
    for (Light* l : world.FindObjectsOfType<Light>())
        if (l->isActiveAndEnabled() && !l->IsDestroying()) return l;
    return nullptr;
}

glm::vec3 Light::direction() const {
    return glm::normalize(transform()->forward());
}

}  // namespace td
