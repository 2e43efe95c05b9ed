// Shared set-up of the application-frame tests: a fresh world and hub per test, with only the
// frame's own timer manager registered unless a test plugs fakes in under the other keys.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/gameobject.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/frame/globals.h"
#include "game/frame/install.h"
#include "game/frame/main.h"
#include "game/frame/manager_base.h"
#include "game/frame/msg_mng.h"
#include "support/frame_steps.h"

namespace td::test {

// The modules the fixture uses, installed before its members replace any factory:
// the frame's components and timer manager.
struct FrameTestModules {
    FrameTestModules() { InstallFrameComponents(); }
};

class FrameTest : public ::testing::Test, private FrameTestModules, public FrameSteps<FrameTest> {
  public:
    void StepFrame(float dt) { world->Tick(dt); }

  protected:
    FrameTest()
        : m_noUi(AppConst::UIManager, {}),
          m_noAudio(AppConst::AudioManager, {}),
          m_noAssets(AppConst::AssetsManager, {}),
          m_noConfig(AppConst::ConfigManager, {}),
          m_noEffects(Globals::EffectManagerKey, {}) {
        Globals::ResetForTests();
        Time::Reset();
        world = std::make_unique<World>();
    }
    ~FrameTest() override {
        world.reset();
        Globals::ResetForTests();
        Time::Reset();
    }

    // The game scene's root object with Main on it: the hub comes up inside AddComponent.
    Main* StartHub() {
        GameObject* go = GameObject::Create("Main");
        return go->AddComponent<Main>();
    }
    std::unique_ptr<World> world;

  private:
    ScopedManagerFactory m_noUi, m_noAudio, m_noAssets, m_noConfig;
    ScopedFrameServiceFactory m_noEffects;
};

}  // namespace td::test
