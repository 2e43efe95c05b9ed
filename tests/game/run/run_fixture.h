// Shared set-up of the run tests: the real game scene "Init2" brought up headless by the level
// runner (no autopilot) on an empty 30-unit road of the fixtures, a counting vibration service, a
// scripted pointer, and helpers to put gates and obstacles in front of the player and run frames.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/game_modules.h"
#include "engine/anim/animator.h"
#include "engine/assets/asset_database.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "game/data/user.h"
#include "game/frame/globals.h"
#include "game/gameplay/autopilot/level_runner.h"
#include "game/gameplay/balls/child_monster_pools.h"
#include "game/gameplay/gates/npc_number.h"
#include "game/gameplay/player/game_center.h"
#include "game/gameplay/player/my_game.h"
#include "support/frame_steps.h"

namespace td::test {

namespace fs = std::filesystem;

class CountingVibration : public IVibrationService {
  public:
    void Vibrate(int64_t ms) override { calls.push_back(ms); }
    std::vector<int64_t> calls;
};

// Every message of some types, in order, with the game time it came at.
struct MsgLog {
    struct Entry {
        MsgTypeEnum type;
        std::vector<MsgArg> args;
        double time;
    };
    std::vector<Entry> entries;
    int key = 0;
    void Listen(MsgTypeEnum type) {
        MsgMng::AddListener(type, MsgHandler::Lambda(
                                      nullptr,
                                      [this](Msg& m) {
                                          entries.push_back({m.MsgTypeEnum(), *m.Args, Time::timeAsDouble()});
                                      },
                                      &key));
    }
    std::vector<Entry> Of(MsgTypeEnum type) const {
        std::vector<Entry> out;
        for (auto& e : entries)
            if (e.type == type) out.push_back(e);
        return out;
    }
};

// The modules the fixture uses, installed before its members replace any factory: all of them,
// since the runs play the whole game scene.
struct RunTestModules {
    RunTestModules() { InstallGameModules(); }
};

class RunTest : public ::testing::Test, private RunTestModules, public FrameSteps<RunTest> {
  public:
    // The level runner keeps its own frame length.
    void StepFrame(float) { runner.Frame(); }

  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        profile = fs::temp_directory_path() / ("td_run_" + std::to_string(getpid()) + "_" + name);
        fs::remove_all(profile);
        LevelRunnerOptions o;
        o.assetRoot = TD_SOURCE_ASSET_ROOT;
        o.overlays = {std::string(TD_TEST_FIXTURES) + "/run/plain"};
        o.profileDir = profile.string();
        o.useAutopilot = false;
        o.dt = frameTime;
        std::string error;
        ASSERT_TRUE(runner.Start(o, error)) << error;
        previousVibration = Globals::SetVibrationService(vibration);
        ASSERT_NE(player(), nullptr);
        ASSERT_TRUE(player()->PlayStartPos) << "the fixture road was built";
    }
    void TearDown() override {
        Globals::SetVibrationService(previousVibration);
        runner.Stop();
        std::error_code ec;
        fs::remove_all(profile, ec);
    }

    MyGame* player() { return MyGame::instance.Get(); }
    void StartRun() { GameCenter::Existing()->KSYX(); }

    // A gate of the game's own template dz ahead of the player, at the player's x unless given.
    GameObject* PutGate(const std::string& op, float dz, float x = 1e9f) {
        GameObject* g = Spawn("Bundles/Prefab/Elements/Gate", dz, x);
        g->SetLayer(14);
        g->GetComponent<NpcNumber>()->ThisNumber = op;
        return g;
    }
    GameObject* PutObstacle(int damage, float dz, float x = 1e9f) {
        GameObject* o = Spawn("Bundles/Prefab/Elements/Obstacle", dz, x);
        o->SetLayer(15);
        o->SetTag(std::to_string(damage));
        return o;
    }
    GameObject* Spawn(const std::string& path, float dz, float x) {
        auto tmpl = AssetDatabase::Load<TemplateAsset>(path);
        EXPECT_TRUE(tmpl && tmpl->root()) << path;
        glm::vec3 p = player()->transform()->position();
        GameObject* go = runner.world().Instantiate(tmpl->root(), nullptr, false);
        go->transform()->SetPosition({x == 1e9f ? p.x : x, 0, p.z + dz});
        kept.push_back(tmpl);
        return go;
    }
    const char* BodyState() {
        static std::string name;
        name =
            player()->m_numberBodyAnimator ? player()->m_numberBodyAnimator->GetCurrentStateInfo(0).name : "";
        return name.c_str();
    }
    GameType State() { return Globals::Instance().CurGameType(); }

    // The fixed frame time the runner steps with; a test may set it before SetUp.
    float frameTime = kFrame;
    fs::path profile;
    LevelRunner runner;
    std::shared_ptr<CountingVibration> vibration = std::make_shared<CountingVibration>();
    std::shared_ptr<IVibrationService> previousVibration;
    std::vector<std::shared_ptr<TemplateAsset>> kept;
};

}  // namespace td::test
