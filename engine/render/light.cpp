/*
 * Keeps each light listed in its world's RenderScene from enabling until disabling or destruction,
 * and asks that scene for the main light.
 */
#include "engine/render/light.h"

#include <glm/geometric.hpp>

#include "engine/core/field_codecs.h"
#include "engine/core/world.h"
#include "engine/render/render_scene.h"

namespace td {

Light::~Light() {
    if (m_scene) m_scene->Remove(this);
}

void Light::OnEnable() {
    // Looked up once and kept, so removal does not depend on which world is current.
    if (!m_scene) m_scene = &RenderScene::Of(World::Current());
    m_scene->Add(this);
}

void Light::OnDisable() {
    if (m_scene) m_scene->Remove(this);
}

Light* Light::main() {
    World* world = World::CurrentOrNull();
    return world ? main(*world) : nullptr;
}

Light* Light::main(World& world) {
    return RenderScene::Of(world).mainLight();
}

glm::vec3 Light::direction() const {
    return glm::normalize(transform()->forward());
}

}  // namespace td
