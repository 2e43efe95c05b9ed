// TheObs: an obstacle that puts itself back every time it is enabled: at creation it records its
// world position and rotation; on every enable it returns there, switches its trigger volume on,
// its cloth collider off (when it has one) and hides its bucket (when it has one).
#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collider.h"

namespace td {

class TheObs : public Component {
    TD_COMPONENT(TheObs, Component)
  public:
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("ObsTrigger", &TheObs::ObsTrigger)("NpcPos", &TheObs::NpcPos)(
            "clothCollider", &TheObs::clothCollider)("bucket", &TheObs::bucket);
    }

    Ref<Collider> ObsTrigger;
    Ref<Transform> NpcPos;  // not used by the obstacle itself
    Ref<BoxCollider> clothCollider;
    Ref<GameObject> bucket;
    glm::vec3 v{0};
    glm::quat rota{1, 0, 0, 0};

    void Awake() override;
    void OnEnable() override;
};

}  // namespace td
