#include "game/frame/timer_manager.h"

#include <algorithm>

#include "game/frame/globals.h"

namespace td {

void TimerManager::Init() {
    _isStop = true;
    _timerList.clear();
    Globals::Instance().update += FloatValueHandler::Bind<&TimerManager::OnUpdate>(this);
}

void TimerManager::Depose() {
    Globals::Instance().update -= FloatValueHandler::Bind<&TimerManager::OnUpdate>(this);
}

TimerManager::TimerPtr TimerManager::Regist(TimerHandler callback, float interval, int loop) {
    return Regist(std::make_shared<MyTimer>(std::move(callback), interval, loop, false));
}

TimerManager::TimerPtr TimerManager::Regist(TimerPtr timer) {
    if (timer) _timerList.push_back(timer);
    return timer;
}

void TimerManager::NoteRemovalDuringWalk() {
    if (m_walking && !m_removedDuringWalk) {
        m_walkSnapshot = _timerList;
        m_removedDuringWalk = true;
    }
}

void TimerManager::RemoveTimer(const TimerPtr& timer) {
    auto it = std::find(_timerList.begin(), _timerList.end(), timer);
    if (it == _timerList.end()) return;
    NoteRemovalDuringWalk();
    _timerList.erase(std::find(_timerList.begin(), _timerList.end(), timer));
}

void TimerManager::RemoveTimer(const TimerHandler& callback) {
    const std::vector<TimerPtr> copy = _timerList;
    for (const auto& t : copy)
        if (t->callback == callback) RemoveTimer(t);
}

void TimerManager::RemoveAllTimer() {
    if (_timerList.empty()) return;
    NoteRemovalDuringWalk();
    _timerList.clear();
}

void TimerManager::OnUpdate(float deltaTime) {
    if (_isStop) return;
    // Newest first, by position: a timer a callback appends lands behind the walk and is first
    // ticked in the next frame step. While nothing else removes timers the position in the list
    // is the walk's position; once a callback removes some, the walk goes on over the list as it
    // was and skips the records that are gone.
    m_walking = true;
    m_removedDuringWalk = false;
    for (size_t i = _timerList.size(); i-- > 0;) {
        TimerPtr timer = m_removedDuringWalk ? m_walkSnapshot[i] : _timerList[i];
        if (m_removedDuringWalk && std::find(_timerList.begin(), _timerList.end(), timer) == _timerList.end())
            continue;
        if (!timer->Tick(deltaTime)) continue;
        if (!m_removedDuringWalk) {
            _timerList.erase(_timerList.begin() + long(i));
        } else if (auto it = std::find(_timerList.begin(), _timerList.end(), timer); it != _timerList.end()) {
            _timerList.erase(it);
        }
    }
    m_walking = false;
    m_removedDuringWalk = false;
    m_walkSnapshot.clear();
}

}  // namespace td
