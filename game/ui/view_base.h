// ViewBase and the view data records. A view is a full-screen screen built in the layout as a
// direct child of the UI canvas; UIManager finds it by its object's name and shows or hides it.
// The five hooks, in their order: the first frame (Start), every frame (Update), ShowView(data)
// each time UIManager shows it, the hide hook (OnDisable: deactivates the view's own object;
// UIManager.CloseView calls it and the engine runs it whenever the object is disabled), and
// the destruction hook (OnDestroy). A derived view that overrides the hide hook calls the base
// first.
//
// Views start inactive in the layout: a view's first activation is when its creation code runs,
// and it must not run before the hub (and its message bus) exists.
#pragma once
#include <functional>
#include <memory>

#include "engine/core/component.h"
#include "game/data/config_records.h"

namespace td {

class ViewDataBase {
  public:
    virtual ~ViewDataBase() = default;
};

// Built empty by the hub and handed to "GameView"; nothing fills or reads its fields.
class GameViewData : public ViewDataBase {
  public:
    std::shared_ptr<StageConfig> levelConfig;
    std::function<void(const StageConfig*)> prepareAction;
    std::function<void()> skipTheLevelAction;
    std::function<void(const StageConfig*)> restartAction;
    std::function<void()> backAction;
};

class MainViewData : public ViewDataBase {};

class GameStartViewData : public ViewDataBase {
  public:
    std::function<void(const ConfigDataBase*)> startGameAction;
    std::shared_ptr<ConfigDataBase> levelcfg;
};

class ViewBase : public Component {
    TD_COMPONENT(ViewBase, Component)
  public:
    void Start() override {}
    void Update() override {}
    virtual void ShowView(const std::shared_ptr<ViewDataBase>& /*data*/) {}
    void OnDisable() override;
    void OnDestroy() override {}
};

// The game screen answers to this: the hub's opener calls SetShowInfo() on the view it opened
// when the view is the game screen.
class GameScreenView {
  public:
    virtual ~GameScreenView() = default;
    virtual void SetShowInfo() = 0;
};

}  // namespace td
