// Ball: the component on every battle ball (the small figures the numbers turn into at the
// finish, and the pieces the player's number throws off on the road). This file holds what the
// pools and the pieces use (the side, the live flag, the reset for a new formation and the copy,
// in ball.cpp) and the fighting steps of the boss war (its enemies, the target search, walking,
// the fall guard, the contact that takes one figure of each side out, the turn and the victory
// jump, in ball_fight.cpp).
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include <functional>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/task.h"

namespace td {

class Animator;
class BoxCollider;
class Rigidbody;
class GameObject;

class Ball : public Component {
    TD_COMPONENT(Ball, Component)
  public:
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("IsBlue", &Ball::IsBlue)("IsLive", &Ball::IsLive)("m_speed", &Ball::m_speed);
    }

    bool IsBlue = false;
    bool IsLive = true;
    bool IsStartWar = false;
    float m_speed = 1;
    Ref<Ball> CurTargetObj;
    Ref<Animator> RoleAnimaot;
    Ref<BoxCollider> m_box;
    Ref<Rigidbody> m_rigidbody;
    glm::vec3 m_yuanDian{0};

    // Fight state.
    Ref<GameObject> _fatherObj;         // the enemy side's parent
    std::vector<Ref<Ball>> m_ballList;  // the enemies it may target, taken on its first frame
    bool m_isHave = true;               // the last target search found nothing
    int m_targetEntry = -1;             // the last target's place in the enemy roster: where the next search starts
    bool m_isKuoZhang = false;          // widening of the volume in progress (nothing starts it)
    float m_kouZhangTime = 0;           // seconds of widening so far
    float m_jiage = 0;                  // base size added while widening

    // Resets the ball for a new formation: not fighting, no target, live, standing, rotation
    // about x and z frozen, the narrow volume, the body child unturned, its place remembered.
    void RevoidType();
    // Finds the animator, the body and the box the resets and the fight use, each unless it is
    // already known. The pools' filling does it with the scene, so that the war's first frame,
    // which resets a whole ring of figures from each side, does not look them up.
    void FindParts();
    // A copy of the ball's object under the same parent.
    GameObject* Clone() const;

    // The nearest active enemy closer than TargetRange becomes CurTargetObj (the first in list
    // order on a tie, m_isHave false); with none, m_isHave is set and the old target stays.
    void SetTarget();
    // The turn when a formation is complete: from a quarter turn to facing back over 1.2 s, the
    // animator held meanwhile.
    void KouZhang();
    // The victory jump, after a random 0.1 to 0.9 s. Run it on the ball itself.
    Task WinJump();

    // Lifecycle: the first frame takes the enemy list; every frame runs the fall guard, the
    // widening and the walk to the target; a contact with an enemy takes both out.
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    void OnCollisionEnter(const Collision& collision) override;

    static constexpr float FormationBoxX = 0.05f;
    static constexpr float FormationBoxY = 0.2f;
    static constexpr float WideBoxX = 0.1f;  // after the widening and for the victory jump
    static constexpr float WidenTime = 0.8f;
    static constexpr float TargetRange = 100.f;
    static constexpr float FallLimit = -0.1f;
    static constexpr float FallResetHeight = 0.2f;
    static constexpr float DieEffectTime = 1.2f;
    static constexpr const char* BlueDieEffect = "Bundles/NewEffect/Prefab/number_bluedie";
    static constexpr const char* RedDieEffect = "Bundles/NewEffect/Prefab/number_reddie";
    static constexpr float TurnTime = 1.2f;
    static constexpr float WinJumpDelayMin = 0.1f;
    static constexpr float WinJumpDelayMax = 0.9f;
    static constexpr int BlueLayer = 8;
    static constexpr int RedLayer = 9;

    // The player's vibration switch (MyGame.isShock): a contact that takes two figures out
    // vibrates only when it answers true. The player sets it in its creation step and clears it
    // when it goes away, so the figures never name the player; unset, nothing vibrates.
    static inline std::function<bool()> playerShockOn;
};

}  // namespace td
