/*
 * Records a pose once in Awake and writes it back on every enable, together with the starting
 * state of colliders and bucket; unset references are skipped.
 */
#include "game/gameplay/hazards/the_obs.h"

#include "engine/core/field_codecs.h"
#include "engine/core/gameobject.h"
#include "engine/core/transform.h"

namespace td {

void TheObs::Awake() {
    v = transform()->position();
    rota = transform()->rotation();
}

void TheObs::OnEnable() {
    transform()->SetPositionAndRotation(v, rota);
    if (Collider* trigger = ObsTrigger.Get()) trigger->SetEnabled(true);
    if (BoxCollider* cloth = clothCollider.Get()) cloth->SetEnabled(false);
    if (GameObject* b = bucket.Get(); b && b->activeSelf()) b->SetActive(false);
}

}  // namespace td
