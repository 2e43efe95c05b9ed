// Init: the start-up component of the start-up scene. On its first frame it starts the start-up
// task: wait 0.5 s, wake analytics, attribution and the social SDK, set the frame-rate target to
// 60, wake ad mediation, wait 0.5 s more, then load the game scene "Init2" and hide the splash
// image of the UI root. It is a scene singleton and survives the load.
#pragma once
#include "engine/core/task.h"
#include "game/frame/mono_singleton.h"

namespace td {

class Init : public MonoSingleton<Init> {
    TD_COMPONENT(Init, MonoSingleton<Init>)
  public:
    static constexpr float FirstWait = 0.5f;
    static constexpr float SecondWait = 0.5f;
    static constexpr int TargetFrameRate = 60;
    static constexpr const char* GameScene = "Init2";

    void Start() override;

  private:
    Task StartUp();
};

}  // namespace td
