// Shared set-up of the boss-war tests: a fresh world and hub per test (effects and assets real, no
// screens, no sound), a stored-preferences file of the test's own, the packaged assets with the
// war fixtures (effect templates) searched first, and a ground the figures stand on. Helpers make
// the scene pieces a war needs: the figures' keeper (GameModeBase) with its two side parents, a
// boss from its template, and a bare player; a probe records the war's messages with their game
// times.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/game_modules.h"
#include "engine/anim/animator.h"
#include "engine/assets/asset_database.h"
#include "engine/core/random.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/prefs/player_prefs.h"
#include "game/data/app_data.h"
#include "game/data/skin_progress.h"
#include "game/data/user.h"
#include "game/frame/globals.h"
#include "game/frame/main.h"
#include "game/frame/manager_base.h"
#include "game/frame/msg_mng.h"
#include "game/gameplay/balls/ball.h"
#include "game/gameplay/balls/ball_roster.h"
#include "game/gameplay/balls/child_monster_pools.h"
#include "game/gameplay/effects/effect_manager.h"
#include "game/gameplay/player/my_game.h"
#include "game/gameplay/skins/skins.h"
#include "game/gameplay/war/boss_role.h"
#include "game/gameplay/war/boss_war.h"
#include "game/gameplay/war/game_mode_base.h"
#include "support/frame_steps.h"

namespace td::test {

namespace fs = std::filesystem;

inline std::string WarFixture(const std::string& relative = "") {
    return std::string(TD_TEST_FIXTURES) + "/war" + (relative.empty() ? "" : "/" + relative);
}

// One message as the probe heard it.
struct Heard {
    MsgTypeEnum type;
    std::vector<int> args;
    double time;
};

// Listens to the war's messages and keeps them in order.
class WarProbe : public Component {
    TD_COMPONENT(WarProbe, Component)
  public:
    std::vector<Heard> heard;

    void Listen() {
        for (MsgTypeEnum t :
             {MsgTypeEnum::SetVsNumberEvet, MsgTypeEnum::GameFinish, MsgTypeEnum::OpenVsIconEvent,
              MsgTypeEnum::GetBossHpEvent, MsgTypeEnum::GameOverResultEvent})
            MsgMng::AddListener(t, MsgHandler::Lambda(this, [this](Msg& m) { Record(m); }));
    }
    std::vector<Heard> Of(MsgTypeEnum type) const {
        std::vector<Heard> out;
        for (auto& h : heard)
            if (h.type == type) out.push_back(h);
        return out;
    }

  private:
    void Record(Msg& m) {
        Heard h{MsgTypeEnum(m.MsgType), {}, Time::timeAsDouble()};
        for (auto& a : *m.Args)
            if (const int* i = std::get_if<int>(&a)) h.args.push_back(*i);
        heard.push_back(std::move(h));
    }
};

// The modules the fixture uses, installed before its members replace any factory: all of them,
// since the war plays on the whole game scene.
struct WarTestModules {
    WarTestModules() { InstallGameModules(); }
};

class WarTest : public ::testing::Test, private WarTestModules, public FrameSteps<WarTest> {
  public:
    void StepFrame(float dt) { world->Tick(dt); }

  protected:
    WarTest()
        : m_noUi(AppConst::UIManager, {}),
          m_noAudio(AppConst::AudioManager, {}),
          m_noConfig(AppConst::ConfigManager, {}) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        m_dir = fs::temp_directory_path() / ("td_war_" + std::to_string(getpid()) + "_" + name);
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        PlayerPrefs::Open(PrefsFileIn(m_dir.string()));
        AssetDatabase::ClearOverlays();
        AssetDatabase::SetRoot(TD_SOURCE_ASSET_ROOT);
        AssetDatabase::AddOverlay(WarFixture());
        ResetAll();
        Random::InitState(7);
        world = std::make_unique<World>();
        GameObject::Create("Main")->AddComponent<Main>();
        GameObject* ground = GameObject::Create("Ground");
        ground->transform()->SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->size = {60, 1, 60};
        probe = GameObject::Create("Probe")->AddComponent<WarProbe>();
        probe->Listen();
    }
    ~WarTest() override {
        world.reset();
        ResetAll();
        PlayerPrefs::Close();
        AssetDatabase::ClearOverlays();
        AssetDatabase::SetRoot(TD_SOURCE_ASSET_ROOT);
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // The figures' keeper with its two side parents; its first frame (the pools filled) has run.
    GameModeBase* MakeGameMode(glm::vec3 bluePos = {0, 0, 0}) {
        GameObject* blue = GameObject::Create("BlueBalls");
        blue->transform()->SetPosition(bluePos);
        GameObject* red = GameObject::Create("RedBalls");
        GameObject* go = GameObject::Create("GameModeBase");
        go->SetActive(false);
        auto* mode = go->AddComponent<GameModeBase>();
        mode->blueFatherObj = Ref<GameObject>(blue);
        mode->redFatherObj = Ref<GameObject>(red);
        go->SetActive(true);
        Frames(1);
        return mode;
    }
    // The boss from its template, counting `count`; its first frame has run.
    BossRole* MakeBoss(int count, glm::vec3 pos = {0, 0, 7}) {
        auto tmpl = AssetDatabase::Load<TemplateAsset>(BossRole::TemplatePath);
        EXPECT_TRUE(tmpl && tmpl->root()) << "no boss template at " << BossRole::TemplatePath;
        if (!tmpl || !tmpl->root()) return nullptr;
        GameObject* go = World::Current().Instantiate(tmpl->root());
        go->transform()->SetPosition(pos);
        BossRole* boss = go->GetComponent<BossRole>();
        boss->MyNumber = count;
        Frames(1);
        return boss;
    }
    // A bare player holding `number`, with the war camera's animator; its first frame has run.
    MyGame* MakePlayer(int number, const std::function<void(MyGame*)>& beforeFirstFrame = {}) {
        GameObject* cam = GameObject::Create("GameCamera");
        GameObject::Create("Eye", cam->transform());
        auto* camAnim = cam->AddComponent<Animator>();
        camAnim->SetController("Bundles/Player/Camera");
        GameObject* go = GameObject::Create("Player");
        auto* player = go->AddComponent<MyGame>();
        player->MyNumber = number;
        player->_cameraAnimator = Ref<Animator>(camAnim);
        if (beforeFirstFrame) beforeFirstFrame(player);
        Frames(1);
        player->MyNumber = number;
        return player;
    }
    // What the finish sequence does once the camera has arrived.
    void StartWar(MyGame* player) {
        MsgMng::Dispatch(MsgTypeEnum::StartBossWar, {player->MyNumber});
        player->CreateBallZhenXing(true);
    }

    static int ActiveChildren(GameObject* father) {
        int n = 0;
        for (auto& c : father->children())
            if (c->activeSelf()) ++n;
        return n;
    }
    EffectManager* effects() { return Globals::Instance().effectMng(); }

    std::unique_ptr<World> world;
    WarProbe* probe = nullptr;

  private:
    static void ResetAll() {
        Globals::ResetForTests();
        MsgMng::ResetForTests();
        Time::Reset();
        ChildMonsterPools::ResetForTests();
        BossWar::ResetForTests();
        BallRoster::ResetForTests();
        Skins::ResetForTests();
        AppData::ResetInstance();
    }

    ScopedManagerFactory m_noUi, m_noAudio, m_noConfig;
    fs::path m_dir;
};

}  // namespace td::test
