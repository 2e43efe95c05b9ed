// Ball's fighting steps in the boss war: the first frame (its enemies), the target search,
// walking, the fall guard, the widening step, the contact that takes one figure of each side
// out, the turn and the victory jump. The pool half (reset, copy) is ball.cpp.
#include "engine/anim/animator.h"
#include "engine/anim/tween.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"
#include "game/frame/globals.h"
#include "game/gameplay/balls/ball.h"
#include "game/gameplay/balls/ball_roster.h"
#include "game/gameplay/balls/child_monster_pools.h"
#include "game/gameplay/effects/effect_manager.h"

namespace td {

namespace {

const char* KeyOf(const Ball& ball) {
    return ball.IsBlue ? ChildMonsterPools::BlueKey : ChildMonsterPools::RedKey;
}

const char* DieEffectOf(const Ball& ball) {
    return ball.IsBlue ? Ball::BlueDieEffect : Ball::RedDieEffect;
}

void AddDieEffect(const Ball& ball, const glm::vec3& pos) {
    if (EffectManager* fx = Globals::Instance().effectMng())
        fx->AddEffect(pos, DieEffectOf(ball), Ball::DieEffectTime, glm::quat(0, 0, 0, 0), true);
}

}  // namespace

// Moves the shared epoch on, so a roster already read this frame is refreshed at its next use and
// sees the figure's new active state.
void Ball::OnEnable() {
    BallRoster::Touch();
}
void Ball::OnDisable() {
    BallRoster::Touch();
}

// A blue ball hunts the children of RedObj and a red one those of BlueObj. The list is taken once;
// afterwards its size serves as the search limit.
void Ball::Start() {
    if (!m_rigidbody) m_rigidbody = Ref<Rigidbody>(GetComponent<Rigidbody>());
    ChildMonsterPools& pools = ChildMonsterPools::Instance();
    _fatherObj = IsBlue ? pools.RedObj : pools.BlueObj;
    m_ballList.clear();
    if (GameObject* father = _fatherObj.Get()) m_ballList = BallRoster::Of(father).Balls();
}

void Ball::SetTarget() {
    m_isHave = true;
    GameObject* father = _fatherObj.Get();
    if (!father) return;
    BallRoster& roster = BallRoster::Of(father);
    // Only as many roster entries as the first frame counted are searched, so children added
    // behind them are not found. The last entry only shortens the search; a stale one does not
    // change the answer.
    int i = roster.Nearest(transform()->position(), int(m_ballList.size()), TargetRange, m_targetEntry);
    if (i < 0) return;
    m_targetEntry = i;
    CurTargetObj = Ref<Ball>(roster.BallAt(i));
    m_isHave = false;
}

void Ball::Update() {
    Transform* t = transform();
    glm::vec3 pos = t->position();
    // A fighting ball below -0.1 goes back to its remembered x and z at height 0.2 and skips the
    // rest of this frame.
    if (pos.y < FallLimit && IsStartWar && IsLive) {
        glm::vec3 back{m_yuanDian.x, FallResetHeight, m_yuanDian.z};
        t->SetPosition(back);
        // Kept, its fall speed would carry it through the ground again at once.
        if (Rigidbody* body = m_rigidbody.Get()) body->SetVelocity(glm::vec3(0));
        // The roster read its positions at its last refresh; without this, other figures searching
        // in the same frame would still measure to the old place.
        BallRoster::Moved(this, back);
        Log("强制修正");
        return;
    }
    if (m_isKuoZhang) {
        m_kouZhangTime += Time::deltaTime();
        float w = m_kouZhangTime + m_jiage;
        if (BoxCollider* box = m_box.Get()) box->size = {w, FormationBoxY, w};
        if (m_kouZhangTime > WidenTime) {
            m_isKuoZhang = false;
            if (BoxCollider* box = m_box.Get()) box->size = {WideBoxX, FormationBoxY, WideBoxX};
        }
    }
    if (!IsLive || !IsStartWar) return;
    SetTarget();
    Ball* target = CurTargetObj.Get();
    // A failed search leaves the old target in CurTargetObj, so the pointer alone does not show
    // that an enemy is in range.
    if (!target || m_isHave) return;
    glm::vec3 to = target->transform()->position();
    glm::vec3 d = to - pos;
    float len = glm::length(d);
    // Standing on the target gives no direction to face, and d / len would divide by nearly zero.
    if (len < 1e-6f) return;
    t->LookAt(to);
    glm::vec3 next = pos + d / len * (m_speed * Time::deltaTime());
    t->SetPosition(next);
    BallRoster::Moved(this, next);
}

// Settles a contact between the two sides, told apart by layer. Contacts with the ground, the same
// side or a figure already out change nothing.
void Ball::OnCollisionEnter(const Collision& collision) {
    GameObject* other = collision.gameObject;
    if (!other) return;
    int layer = other->layer();
    if ((layer != BlueLayer && layer != RedLayer) || layer == gameObject()->layer()) return;
    Ball* enemy = other->GetComponent<Ball>();
    if (!enemy || !IsLive || !enemy->IsLive) return;
    // Both out before anything else: the other figure's report of this same contact finds them
    // dead and does nothing.
    IsLive = false;
    enemy->IsLive = false;
    // Both places are read before the pools get the objects, so the effects appear at the contact
    // whatever the pools do with them.
    glm::vec3 myPos = transform()->position();
    glm::vec3 otherPos = other->transform()->position();
    ChildMonsterPools& pools = ChildMonsterPools::Instance();
    pools.SetPools(KeyOf(*this), gameObject());
    pools.SetPools(KeyOf(*enemy), other);
    AddDieEffect(*this, myPos);
    AddDieEffect(*enemy, otherPos);
    // The first test is needed because calling an empty std::function throws.
    if (playerShockOn && playerShockOn()) Globals::Instance().DuanShock();
    // Comes last, when both figures are marked out and handed to the pools.
    pools.CheckBallShowNumber();
}

void Ball::KouZhang() {
    transform()->SetLocalEulerAngles({0, 90, 0});
    if (!RoleAnimaot) RoleAnimaot = Ref<Animator>(GetComponent<Animator>());
    if (Animator* anim = RoleAnimaot.Get()) {
        anim->Play("stand");
        anim->SetEnabled(false);
    }
    // The callback captures the reference instead of this and checks it again, as the animator may
    // be gone when the turn ends 1.2 s later.
    Ref<Animator> anim = RoleAnimaot;
    Tween::RotateLocal(transform(), {0, 180, 0}, TurnTime, RotateMode::Fast).OnComplete([anim] {
        if (Animator* a = anim.Get()) a->SetEnabled(true);
    });
}

// Each ball draws its own delay, so figures started together jump at different moments. The parts
// are looked up after the wait if they are still unknown, which covers a ball that never went
// through FindParts.
Task Ball::WinJump() {
    co_await Wait(Random::Range(WinJumpDelayMin, WinJumpDelayMax));
    transform()->SetLocalEulerAngles({0, 90, 0});
    if (!m_box) m_box = Ref<BoxCollider>(GetComponent<BoxCollider>());
    if (BoxCollider* box = m_box.Get()) box->size = {WideBoxX, FormationBoxY, WideBoxX};
    if (!RoleAnimaot) RoleAnimaot = Ref<Animator>(GetComponent<Animator>());
    if (Animator* anim = RoleAnimaot.Get()) anim->Play("jump");
}

}  // namespace td
