// MyTimer: one interval timer of the timer manager. It fires its callback every `interval`
// seconds of the hub's frame time, `loop` times (negative: for ever; 0: never), and can be paused
// (isStop) or marked for removal (isDelete). Time beyond the interval is dropped at each firing,
// so one long frame fires a timer once, never twice.
#pragma once
#include "game/frame/callbacks.h"

namespace td {

class MyTimer {
  public:
    MyTimer() = default;
    MyTimer(TimerHandler callback, float interval, int loop, bool isStop)
        : loop(loop), interval(interval), isStop(isStop), callback(std::move(callback)) {}

    // Advances by deltaTime seconds; true asks the manager to remove the timer now. A callback
    // bound to a scene object that has been destroyed ends the timer instead of being called.
    bool Tick(float deltaTime);

    // Seconds accumulated since the start or the last firing.
    float elapsed() const { return _timer; }

    int loop = 0;
    float interval = 0;
    bool isDelete = false;
    bool isStop = false;
    TimerHandler callback;

  private:
    float _timer = 0;
};

}  // namespace td
