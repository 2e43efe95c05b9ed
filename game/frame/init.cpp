/*
 * Runs the timed start-up sequence as a single task, so the waits between its steps do not block
 * the frame loop.
 */
#include "game/frame/init.h"

#include "engine/core/log.h"
#include "engine/core/field_codecs.h"
#include "engine/core/time.h"
#include "game/frame/startup_services.h"
#include "game/frame/ui_root_access.h"

namespace td {

void Init::Start() {
    StartCoroutine(StartUp());
}

Task Init::StartUp() {
    co_await Wait(FirstWait);
    StartupServices::Run(StartupService::Analytics);
    StartupServices::Run(StartupService::Attribution);
    StartupServices::Run(StartupService::SocialSdk);
    Time::SetTargetFrameRate(TargetFrameRate);
    StartupServices::Run(StartupService::AdMediation);
    co_await Wait(SecondWait);
    Log("开始进入游戏");
    World::Current().LoadScene(GameScene);
    // The splash stays up until the load has been requested; when there is none, this step does
    // nothing.
    if (GameObject* splash = UiRootAccess::Splash()) splash->SetActive(false);
}

}  // namespace td
