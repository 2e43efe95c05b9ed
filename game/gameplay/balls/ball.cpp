/*
 * Readies a ball for reuse by clearing its fight state and restoring its pose, box and
 * constraints, and copies its object for more figures.
 */
#include "game/gameplay/balls/ball.h"

#include "engine/anim/animator.h"
#include "engine/core/gameobject.h"
#include "engine/core/field_codecs.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"

namespace td {

// FindParts has to run before the animator, body and box are used, since each is skipped when
// missing. The position stored last is where the fall guard in Update puts the ball back, so place
// the ball before calling this.
void Ball::RevoidType() {
    IsStartWar = false;
    CurTargetObj.Reset();
    m_targetEntry = -1;
    IsLive = true;
    FindParts();
    if (Animator* anim = RoleAnimaot.Get()) anim->Play("stand");
    if (Rigidbody* body = m_rigidbody.Get())
        body->constraints = RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ;
    if (BoxCollider* box = m_box.Get()) box->size = {FormationBoxX, FormationBoxY, FormationBoxX};
    if (transform()->childCount() > 0) transform()->GetChild(0)->SetLocalRotation(glm::quat(1, 0, 0, 0));
    m_yuanDian = transform()->position();
}

void Ball::FindParts() {
    if (!RoleAnimaot) RoleAnimaot = Ref<Animator>(GetComponent<Animator>());
    if (!m_rigidbody) m_rigidbody = Ref<Rigidbody>(GetComponent<Rigidbody>());
    if (!m_box) m_box = Ref<BoxCollider>(GetComponent<BoxCollider>());
}

GameObject* Ball::Clone() const {
    return World::Current().Instantiate(gameObject(), transform()->parent(), false);
}

}  // namespace td
