// TimerManager: the hub's interval timers (registry key "TimerManager"). It ticks its MyTimer
// records with the hub's frame time, newest first, and drops each one once it has fired its last
// time or was marked isDelete. It starts paused in Init() and runs from the hub's Play() on.
//
//     Globals::Instance().timerManager()->Regist(TimerHandler::Bind<&LoadingView::Off>(this), 2, 1);
#pragma once
#include <memory>
#include <vector>

#include "game/frame/callbacks.h"
#include "game/frame/manager_base.h"
#include "game/frame/my_timer.h"

namespace td {

class TimerManager : public ManagerBase {
  public:
    using TimerPtr = std::shared_ptr<MyTimer>;

    void Init() override;
    void Depose() override;
    void Play() { _isStop = false; }
    void Stop() { _isStop = true; }
    bool isStop() const { return _isStop; }

    // Appends a running timer and returns it.
    TimerPtr Regist(TimerHandler callback, float interval, int loop);
    // One shot.
    TimerPtr Regist(TimerHandler callback, float interval) {
        return Regist(std::move(callback), interval, 1);
    }
    // Appends the given record unchanged.
    TimerPtr Regist(TimerPtr timer);

    void RemoveTimer(const TimerPtr& timer);
    // Removes every timer whose callback equals this one (same method on the same object).
    void RemoveTimer(const TimerHandler& callback);
    void RemoveAllTimer();
    int Count() const { return int(_timerList.size()); }
    const std::vector<TimerPtr>& timers() const { return _timerList; }

    // Frame step, subscribed to the hub's update.
    void OnUpdate(float deltaTime);

  private:
    bool _isStop = true;
    std::vector<TimerPtr> _timerList;
    void NoteRemovalDuringWalk();

    // A frame step is walking the list; a removal made meanwhile keeps a copy of the list as it
    // was, which the rest of the walk follows.
    bool m_walking = false;
    bool m_removedDuringWalk = false;
    std::vector<TimerPtr> m_walkSnapshot;
};

}  // namespace td
