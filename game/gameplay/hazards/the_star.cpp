/*
 * Each enable starts a coroutine that waits a random time, then plays the clip if Awake found a
 * clip player.
 */
#include "game/gameplay/hazards/the_star.h"

#include "engine/core/field_codecs.h"
#include "engine/core/gameobject.h"
#include "engine/core/random.h"

namespace td {

void TheStar::Awake() {
    anima = Ref<Animation>(GetComponent<Animation>());
}

void TheStar::OnEnable() {
    StartCoroutine(Shake(Random::Range(0.0f, kMaxDelay)));
}

Task TheStar::Shake(float delay) {
    co_await Wait(delay);
    if (Animation* a = anima.Get()) a->Play(kClip);
}

}  // namespace td
