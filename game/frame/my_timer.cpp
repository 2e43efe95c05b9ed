/*
 * Advances one interval timer by frame time and reports when it should be removed.
 */
#include "game/frame/my_timer.h"

namespace td {

bool MyTimer::Tick(float deltaTime) {
    if (isStop) return false;
    if (isDelete) return true;
    if (loop == 0) return false;
    _timer += deltaTime;
    if (_timer < interval) return false;
    _timer = 0;
    // With loop 2, the second firing sets isDelete before the callback runs; negative values skip
    // the countdown.
    if (loop > 0 && --loop == 0) isDelete = true;
    if (callback) {
        if (callback.OwnerDestroyed()) {
            isDelete = true;
            return true;
        }
        callback(*this);
    }
    return isDelete;
}

}  // namespace td
