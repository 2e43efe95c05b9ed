// Shared set-up of the road tests: a fresh world and hub per test with the asset and effect
// managers (the other managers left out), the packaged assets as the asset root, no player hooks,
// a fixed random seed and a 60 Hz frame.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/game_modules.h"
#include "engine/assets/asset_database.h"
#include "engine/core/gameobject.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/frame/app_const.h"
#include "game/frame/globals.h"
#include "game/frame/main.h"
#include "game/frame/manager_base.h"
#include "game/gameplay/hazards/road_events.h"
#include "game/gameplay/road/road_builder.h"
#include "support/frame_steps.h"

namespace td::test {

inline std::string RoadFixture(const std::string& relative) {
    return std::string(TD_TEST_FIXTURES) + "/road/" + relative;
}

// The modules the fixture uses, installed before its members replace any factory: all of them,
// since roads carry gates, hazards, effects and bosses.
struct RoadTestModules {
    RoadTestModules() { InstallGameModules(); }
};

class RoadTest : public ::testing::Test, private RoadTestModules, public FrameSteps<RoadTest> {
  public:
    void StepFrame(float dt) { world->Tick(dt); }

  protected:
    // withAudio keeps the real audio manager in the hub (the caller installs a silent mixer).
    explicit RoadTest(bool withAudio = false)
        : m_noUi(AppConst::UIManager, {}), m_noConfig(AppConst::ConfigManager, {}) {
        if (!withAudio) m_noAudio.emplace(AppConst::AudioManager, ManagerFactories::Factory{});
        Reset();
        world = std::make_unique<World>();
    }
    ~RoadTest() override {
        world.reset();
        Reset();
    }

    // The game scene's root object with Main on it: the hub comes up with its managers.
    void StartHub() { GameObject::Create("Main")->AddComponent<Main>(); }

    std::unique_ptr<World> world;

  private:
    static void Reset() {
        Globals::ResetForTests();
        Time::Reset();
        Random::InitState(7);
        RoadEvents::Clear();
        AssetDatabase::ClearOverlays();
        AssetDatabase::SetRoot(TD_SOURCE_ASSET_ROOT);
        RoadBuilder::ClearElementCache();
    }
    ScopedManagerFactory m_noUi, m_noConfig;
    std::optional<ScopedManagerFactory> m_noAudio;
};

}  // namespace td::test
