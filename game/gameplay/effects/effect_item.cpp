/*
 * Ages the item each update; zeroing t after restore() gives its next use a full lifetime.
 */
#include "game/gameplay/effects/effect_item.h"

#include "engine/core/field_codecs.h"
#include "engine/core/time.h"

namespace td {

void EffectItem::OnUpdate() {
    t += Time::deltaTime();
    if (t >= kLifetime) {
        restore();
        t = 0;
    }
}

}  // namespace td
