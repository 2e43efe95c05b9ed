/*
 * Plays one random state per enable, on the Animator that Awake looked up once.
 */
#include "game/gameplay/hazards/npc_anima.h"

#include "engine/core/field_codecs.h"
#include "engine/core/gameobject.h"
#include "engine/core/random.h"

namespace td {

void NpcAnima::Awake() {
    anima = Ref<Animator>(GetComponent<Animator>());
}

void NpcAnima::OnEnable() {
    // The pick must stay within 0 to 3, the indices of kStates.
    const int pick = Random::Range(0, 4);
    if (Animator* a = anima.Get()) a->Play(kStates[pick]);
}

}  // namespace td
