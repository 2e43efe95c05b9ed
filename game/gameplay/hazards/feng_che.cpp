#include "game/gameplay/hazards/feng_che.h"

namespace td {

void FengChe::Start() {
    m_spin = Tween::RotateLocal(transform(), {0, kTargetYaw, 0}, kDuration, RotateMode::FastBeyond360)
                 .SetLoops(-1);
}

}  // namespace td
