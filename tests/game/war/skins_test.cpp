// Skins on the player's digits and on the blue figures: the trial skin every third shown level,
// the chosen skin otherwise, the figures following 0.1 s later or at once, a shop pick, and a skin
// whose material is missing.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/log.h"
#include "engine/render/mesh_renderer.h"
#include "game/data/utility.h"
#include "war_fixture.h"

namespace td::test {
namespace {

// Checks which material the player's digit models and the blue figures wear as levels start and
// skins are picked. A test stores the earned skins with Earned, then calls Start, and later
// changes the user's data and either calls CSH or dispatches SetBodyMaterials. Digits and Figures
// return sets of material names, so comparing with a set of one name also proves that no model
// wears anything else.
class SkinTest : public WarTest {
  protected:
    // Progress with skins 0 to earned-1 obtained.
    static void Earned(int count) {
        std::vector<SkinState> entries;
        // All nine entries are written, with flag 1 below count: Earned(2) stores 0 and 1 as
        // obtained and 2 to 8 as not.
        for (int i = 0; i < 9; ++i) entries.push_back({i, i < count ? 1 : 0});
        Utility::SetPrefString(SkinProgress::kKey, SkinProgress::Format(entries));
    }
    // The user's data must be set first, because MakeGameMode and MakePlayer each run a frame. The
    // digit models are built in the hook before the player's first frame, so that they are there
    // when the player collects its renderers.
    void Start(int showLv, int chosen) {
        User::Instance()->Data()._showLv = showLv;
        User::Instance()->Data().curPreId = chosen;
        mode = MakeGameMode();
        player = MakePlayer(5, [](MyGame* p) {
            GameObject* ge = GameObject::Create("Ge", p->transform());
            for (int d = 0; d < 10; ++d) {
                GameObject* model = GameObject::Create(std::to_string(d), ge->transform());
                // No test expects skin 0 on the digits, so a model that was passed over would show
                // up as an extra name.
                model->AddComponent<MeshRenderer>()->material = "Bundles/Caizhi/0";
            }
            p->GeObj = Ref<GameObject>(ge);
        });
    }
    std::set<std::string> Digits() const {
        std::set<std::string> out;
        for (auto& r : player->m_reshRendererList) out.insert(r->material);
        return out;
    }
    std::set<std::string> Figures() const {
        std::set<std::string> out;
        // The renderer sits on each figure's first child, not on the figure itself.
        for (auto& c : mode->blueFatherObj->children())
            out.insert(c->transform()->GetChild(0)->gameObject()->GetComponent<MeshRenderer>()->material);
        return out;
    }
    using S = std::set<std::string>;

    GameModeBase* mode = nullptr;
    MyGame* player = nullptr;
};

TEST_F(SkinTest, EveryThirdLevelATrialOfTheNextSkinOtherwiseTheChosenOne) {
    Earned(2);  // skins 0 and 1: the next to earn is 2
    Start(3, 1);
    ASSERT_EQ(player->m_reshRendererList.size(), 10u);
    EXPECT_TRUE(player->m_is_3);
    EXPECT_TRUE(mode->m_is_3);
    EXPECT_EQ(Digits(), S{"Bundles/Caizhi/2"}) << "the digits wear the trial at once";
    EXPECT_EQ(Figures(), S{"Bundles/Caizhi/1"}) << "the figures follow a moment later";
    RunFor(0.1);
    EXPECT_EQ(Figures(), S{"Bundles/Caizhi/2"});

    // Level 4: the chosen skin again, on the figures in the same frame.
    User::Instance()->Data()._showLv = 4;
    player->CSH();
    EXPECT_FALSE(player->m_is_3);
    EXPECT_EQ(Digits(), S{"Bundles/Caizhi/1"});
    EXPECT_EQ(Figures(), S{"Bundles/Caizhi/1"});

    // Level 6 with every skin earned: no trial.
    Earned(9);
    User::Instance()->Data()._showLv = 6;
    User::Instance()->Data().curPreId = 7;
    player->CSH();
    EXPECT_FALSE(player->m_is_3);
    // With all nine obtained the next index is 9, one past the last skin, so level 6 offers no
    // trial although 6 divides by 3.
    EXPECT_EQ(player->m_curPiFuIndex, 9);
    EXPECT_EQ(Digits(), S{"Bundles/Caizhi/7"});
    EXPECT_EQ(Figures(), S{"Bundles/Caizhi/7"});
    // Waits past the 0.1 s delay to show that no late change of skin reaches the figures.
    RunFor(0.2);
    EXPECT_EQ(Figures(), S{"Bundles/Caizhi/7"});
}

TEST_F(SkinTest, LevelZeroIsATrialLevelToo) {
    Earned(4);
    Start(0, 0);
    EXPECT_TRUE(player->m_is_3);
    EXPECT_EQ(Digits(), S{"Bundles/Caizhi/4"});
}

TEST_F(SkinTest, AShopPickDressesTheDigitsAtOnceAndTheFiguresAMomentLater) {
    Earned(9);
    Start(5, 2);
    ASSERT_EQ(Figures(), S{"Bundles/Caizhi/2"});
    User::Instance()->Data().curPreId = 6;
    MsgMng::Dispatch(MsgTypeEnum::SetBodyMaterials);
    EXPECT_EQ(Digits(), S{"Bundles/Caizhi/6"});
    EXPECT_EQ(Figures(), S{"Bundles/Caizhi/2"});
    // Three frames are still too short for the figures' delay.
    Frames(3);
    EXPECT_EQ(Figures(), S{"Bundles/Caizhi/2"});
    RunFor(0.1);
    EXPECT_EQ(Figures(), S{"Bundles/Caizhi/6"});
}

TEST_F(SkinTest, ASkinWithoutItsMaterialIsLoggedOnceAndChangesNothing) {
    Earned(9);
    Start(5, 3);
    ScopedLogCapture log;
    User::Instance()->Data().curPreId = 11;
    // Skin 11 is asked for three times, by CSH, by the message and by CSH again, yet its path may
    // appear in the log once.
    player->CSH();
    MsgMng::Dispatch(MsgTypeEnum::SetBodyMaterials);
    RunFor(0.2);
    player->CSH();
    EXPECT_EQ(Digits(), S{"Bundles/Caizhi/3"});
    EXPECT_EQ(Figures(), S{"Bundles/Caizhi/3"});
    EXPECT_EQ(log->Count("Bundles/Caizhi/11"), 1u);
}

TEST_F(SkinTest, EverySkinHasItsOwnMaterial) {
    std::set<std::string> files;
    for (int id = 0; id < Skins::Count; ++id) {
        // The files' contents are compared, not their paths: two identical materials would merge
        // in the set and leave it smaller than Count.
        std::string file = AssetDatabase::Locate(Skins::MaterialPath(id));
        ASSERT_FALSE(file.empty()) << Skins::MaterialPath(id);
        std::string text;
        ASSERT_TRUE(AssetDatabase::ReadFile(file, text));
        files.insert(text);
    }
    EXPECT_EQ(files.size(), size_t(Skins::Count)) << "no two skins look the same";
}

}  // namespace
}  // namespace td::test
