/*
 * Implements a level-start popup and a timed loading view, both of which hand control on through
 * callbacks. The popup takes its action and level record from the data given to ShowView and runs
 * the action when its button is pressed. The loading view registers a timer in Start, and
 * ChangeScene then calls the subscribers.
 */
#include "game/ui/start_views.h"

#include "engine/anim/tween.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "game/frame/globals.h"
#include "game/frame/my_timer.h"
#include "game/frame/timer_manager.h"

namespace td {

void GameStartView::Start() {
    ViewBase::Start();
    if (playBtn) playBtn->AddListener([this] { startBtnListener(); });
}

void GameStartView::ShowView(const std::shared_ptr<ViewDataBase>& data) {
    ViewBase::ShowView(data);
    // Data of another type gives null here, which leaves the label empty and makes
    // startBtnListener return early.
    mViewData = std::dynamic_pointer_cast<GameStartViewData>(data);
    if (window) Tween::Scale(window.Get(), 1.0f, 0.2f);
    // Without a level record there is nothing to name: the popup shows no label.
    if (levelText)
        levelText->text = mViewData && mViewData->levelcfg ? "Level" + std::to_string(mViewData->levelcfg->Id()) : "";
    mStartFlag = false;
}

void GameStartView::startBtnListener() {
    if (mStartFlag) return;
    if (!mViewData || !mViewData->startGameAction) return;
    // Set before the action runs, so a press arriving during the action is ignored too.
    mStartFlag = true;
    mViewData->startGameAction(mViewData->levelcfg.get());
}

void GameStartView::OnDisable() {
    ViewBase::OnDisable();
    // Back to zero so that the next ShowView has a scale to grow from.
    if (window) window->SetLocalScale({0, 0, 0});
}

int LoadingView::Subscribe(std::function<void()> fn) {
    // Ids count up from 1 and are not reused, so an old id cannot remove a later subscriber.
    ChangeSceneEvent.push_back({m_nextId, std::move(fn)});
    return m_nextId++;
}

void LoadingView::Unsubscribe(int id) {
    std::erase_if(ChangeSceneEvent, [id](const auto& e) { return e.first == id; });
}

void LoadingView::Start() {
    ViewBase::Start();
    Log("Start----------->");
    if (TimerManager* timers = Globals::Instance().timerManager())
        timers->Regist(TimerHandler::Bind<&LoadingView::ChangeScene>(this), Delay, 1);
}

void LoadingView::ChangeScene(MyTimer&) {
    Log("ChangeScene----------->");
    if (ChangeSceneEvent.empty()) return;
    gameObject()->SetActive(false);
    // The loop runs over a copy because a subscriber may call Subscribe or Unsubscribe, which
    // would invalidate iterators into the member. One removed during the loop is still called this
    // time.
    auto subscribers = ChangeSceneEvent;
    for (auto& [id, fn] : subscribers)
        if (fn) fn();
}

}  // namespace td
