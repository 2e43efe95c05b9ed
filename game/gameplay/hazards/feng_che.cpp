/*
 * Starts an endless tween averaging 40 degrees a second, 360000 degrees over 9000 seconds.
 */
#include "game/gameplay/hazards/feng_che.h"

#include "engine/core/field_codecs.h"

namespace td {

void FengChe::Start() {
    m_spin = Tween::RotateLocal(transform(), {0, kTargetYaw, 0}, kDuration, RotateMode::FastBeyond360)
                 .SetLoops(-1);
}

}  // namespace td
