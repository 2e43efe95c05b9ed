// GameStartView and LoadingView: two views the layout carries (inactive) and the game itself
// never opens. GameStartView is a level-start popup: ShowView scales its window up over 0.2 s,
// labels it "Level<id>" from the level record it is given and arms its play button, which calls
// the start action once per ShowView. LoadingView waits 2 s after its first frame and then,
// when something listens to ChangeSceneEvent, hides itself and tells them.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/ref.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "game/ui/view_base.h"

namespace td {

class MyTimer;

class GameStartView : public ViewBase {
    TD_COMPONENT(GameStartView, ViewBase)
  public:
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("window", &GameStartView::window)("playBtn", &GameStartView::playBtn)("levelText", &GameStartView::levelText);
    }
    Ref<Transform> window;
    Ref<ui::Button> playBtn;
    Ref<ui::Text> levelText;
    std::shared_ptr<GameStartViewData> mViewData;
    bool mStartFlag = false;

    void Start() override;
    void ShowView(const std::shared_ptr<ViewDataBase>& data) override;
    void startBtnListener();
    void OnDisable() override;
};

class LoadingView : public ViewBase {
    TD_COMPONENT(LoadingView, ViewBase)
  public:
    static constexpr float Delay = 2.0f;
    std::vector<std::pair<int, std::function<void()>>> ChangeSceneEvent;
    int Subscribe(std::function<void()> fn);
    void Unsubscribe(int id);

    void Start() override;
    void ChangeScene(MyTimer& timer);

  private:
    int m_nextId = 1;
};

}  // namespace td
