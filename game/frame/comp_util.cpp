/*
 * Creates a scene object and resets its local transform, so it starts exactly at its parent's
 * origin.
 */
#include "game/frame/comp_util.h"

#include "engine/core/gameobject.h"
#include "engine/core/transform.h"

namespace td {

Transform* CompUtil::Create(Transform* _transform, const std::string& name) {
    GameObject* go = GameObject::Create(name, _transform);
    Transform* t = go->transform();
    t->SetLocalPosition(glm::vec3(0));
    t->SetLocalScale(glm::vec3(1));
    // glm::quat takes w first, so these values are the identity rotation.
    t->SetLocalRotation(glm::quat(1, 0, 0, 0));
    return t;
}

}  // namespace td
