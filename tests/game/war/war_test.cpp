// The boss war around the figures: the boss's count and digits, its answer to StartBossWar, both
// formations, the progress the war camera follows, the result sequence with its timing and the
// carried count, and the wars that cannot be fought.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/state_dump.h"
#include "game/gameplay/road/road_boss.h"
#include "game/gameplay/war/zhen_xing.h"
#include "war_fixture.h"

namespace td::test {
namespace {

using Pools = ChildMonsterPools;

// Takes the boss war from the boss's first count to the GameFinish message. Some tests run it
// through StartWar, where the boss answers and both sides form; others skip the figures and feed
// the counts in with CountDown. Either way the outcome is read from the probe's recorded messages,
// the player's fields and the shared BossHaveHp. The keeper is made in the constructor, so its
// pools are filled before a test adds a player or a boss.
class WarFlow : public WarTest {
  protected:
    WarFlow() { mode = MakeGameMode(); }

    // Counts dispatched as the contacts of a one-for-one fight would, from (my, boss) down by k.
    void CountDown(int my, int boss, int k) {
        // CountDown(30, 20, 5) sends (29, 19) down to (25, 15). No frame runs in between, so all
        // the counts share one game time.
        for (int i = 1; i <= k; ++i) MsgMng::Dispatch(MsgTypeEnum::SetVsNumberEvet, {my - i, boss - i});
    }
    std::vector<Heard> Finishes() const { return probe->Of(MsgTypeEnum::GameFinish); }

    GameModeBase* mode = nullptr;
};

// Which digit models of a rig are showing: one string per position, the shown digits in order.
std::vector<std::string> Shown(const std::map<int, std::vector<Ref<GameObject>>>& rig) {
    // The map is walked in key order, so entry 0 is position 0. A position with nothing showing
    // still adds an empty string, which is why a hidden two-digit rig reads as {"", ""}.
    std::vector<std::string> out;
    for (auto& [i, models] : rig) {
        std::string s;
        for (size_t d = 0; d < models.size(); ++d)
            if (models[d]->activeSelf()) s += std::to_string(d);
        out.push_back(s);
    }
    return out;
}

TEST_F(WarFlow, TheBossShowsItsCountOnTheRigOfItsDigitCount) {
    BossRole* boss = MakeBoss(7);
    ASSERT_TRUE(boss);
    using V = std::vector<std::string>;
    EXPECT_EQ(Shown(boss->m_geObjList), V{"7"});
    EXPECT_EQ(Shown(boss->m_shiObjList), (V{"", ""}));
    boss->SetMyNumberShow(45);
    EXPECT_EQ(Shown(boss->m_geObjList), V{""});
    EXPECT_EQ(Shown(boss->m_shiObjList), (V{"5", "4"})) << "position 0 is the ones digit";
    boss->SetMyNumberShow(130);
    EXPECT_EQ(Shown(boss->m_shiObjList), (V{"", ""}));
    EXPECT_EQ(Shown(boss->m_baiObjList), (V{"0", "3", "1"}));
    // The shown 130 must stay, since there are rigs for one, two and three digits here and none is
    // switched for 1234.
    boss->SetMyNumberShow(1234);
    EXPECT_EQ(Shown(boss->m_baiObjList), (V{"0", "3", "1"})) << "four digits change nothing";
}

TEST_F(WarFlow, TheBossAnswersStartBossWarAndShrinksWhileItsFiguresForm) {
    MyGame* player = MakePlayer(12);
    BossRole* boss = MakeBoss(25, {1, 0, 7});
    glm::vec3 bossScale = boss->transform()->localScale();
    // Taken before the war starts, so that the first effect created afterwards has this id plus
    // one.
    int firstEffect = effects()->lastId();
    StartWar(player);
    auto vs = probe->Of(MsgTypeEnum::OpenVsIconEvent);
    ASSERT_EQ(vs.size(), 1u);
    EXPECT_EQ(vs[0].args, (std::vector<int>{12, 25}));
    EXPECT_EQ(probe->Of(MsgTypeEnum::GetBossHpEvent)[0].args, (std::vector<int>{25}));
    EXPECT_EQ(player->m_bossHp, 25);
    // The red figures' parent has moved to where the boss stands, so the boss's side forms around
    // that spot.
    EXPECT_EQ(mode->redFatherObj->transform()->position(), glm::vec3(1, 0, 7));
    EXPECT_FLOAT_EQ(boss->transform()->localScale().x, 0.001f);
    const auto* split = effects()->FindLive(firstEffect + 1);
    ASSERT_TRUE(split) << "the boss's split effect";
    EXPECT_NEAR(split->EffectObj()->transform()->position().y, 0.12f, 1e-5f);
    // The boss forms first, in the same frame: its first ring is already out.
    EXPECT_EQ(boss->m_blueList.size(), 20u);
    // Twelve figures fit into the first ring of 20, so the player's side is complete at once,
    // while the boss still has 5 of its 25 to place.
    EXPECT_EQ(player->m_blueList.size(), 12u);

    RunFor(3.0);
    EXPECT_EQ(boss->m_blueList.size(), 25u);
    for (auto& b : boss->m_blueList) EXPECT_TRUE(b->IsStartWar);
    // The next level brings the boss back at full size.
    player->CSH();
    EXPECT_EQ(boss->transform()->localScale(), bossScale);
    EXPECT_EQ(ActiveChildren(mode->redFatherObj.Get()), 0);
}

TEST_F(WarFlow, FiguresFormRingByRingThenTurnGrowAndFight) {
    MyGame* player = MakePlayer(55);
    MakeBoss(3);
    StartWar(player);
    std::vector<size_t> perFrame{player->m_blueList.size()};
    // Every figure faces along the side, the very rotation a turn of 90 degrees about y gives.
    const glm::quat facing = glm::normalize(EulerToQuat({0, 90, 0}));
    // Compares the components exactly, without a tolerance, so even a rounding difference in the
    // figures' rotation fails the test.
    auto facesAlong = [&](Transform* t) {
        const glm::quat q = t->localRotation();
        return q.x == facing.x && q.y == facing.y && q.z == facing.z && q.w == facing.w;
    };
    // Figures stand where the ring table puts them in the frame they are placed.
    auto check = [&](size_t from) {
        // Walks the plan in the order the figures were added, so idx matches m_blueList. Only
        // figures from `from` on are checked, those placed in this frame. A slot with a ring
        // number lies at ring / k from the centre (0, -0.5), and one with ring 0 lies anywhere
        // within 1.2 / k of it on both axes.
        const float k = PlayerZhenXingDivisor(55);
        auto plan = PlanZhenXing(55, PlayerZhenXing.ringStep);
        size_t idx = 0;
        for (auto& pass : plan)
            for (auto& slot : pass) {
                if (idx >= from && idx < player->m_blueList.size()) {
                    Transform* t = player->m_blueList[idx]->transform();
                    glm::vec3 p = t->localPosition();
                    EXPECT_FLOAT_EQ(p.y, 0.4f);
                    if (slot.ring > 0) {
                        EXPECT_NEAR(std::hypot(p.x, p.z + 0.5f), float(slot.ring) / k, 1e-4f) << idx;
                    } else {
                        EXPECT_LE(std::abs(p.x), 1.2f / k + 1e-5f);
                        EXPECT_LE(std::abs(p.z + 0.5f), 1.2f / k + 1e-5f);
                    }
                    EXPECT_FLOAT_EQ(t->localScale().x, 0.5f);
                    EXPECT_TRUE(facesAlong(t)) << idx;
                    EXPECT_FALSE(player->m_blueList[idx]->IsStartWar);
                }
                ++idx;
            }
    };
    check(0);
    double start = Time::timeAsDouble();
    double lastPass = start;
    // 0.3 s covers all the passes and ends before the growth at about 0.55 s, so the scale of 0.5
    // checked above still holds.
    while (Time::timeAsDouble() - start < 0.3) {
        size_t before = player->m_blueList.size();
        Frames(1);
        if (player->m_blueList.size() != before) {
            check(before);
            lastPass = Time::timeAsDouble();
        }
        perFrame.push_back(player->m_blueList.size());
    }
    EXPECT_EQ(player->m_blueList.size(), 55u);
    EXPECT_NEAR(lastPass - start, 0.1, 0.02) << "rings of 20, 20 and 15, 0.05 s apart";
    // 0.4 s after the third pass's pause the turn and the growth begin, 1 s later the fight.
    Ball* first = player->m_blueList.front().Get();
    RunUntil([&] { return first->transform()->localScale().x > 0.5f; }, 2);
    // The third pass comes at 0.1 s and is followed by its own 0.05 s pause, so the growth starts
    // at 0.15 + 0.4 = 0.55 s and the fight at 1.55 s.
    EXPECT_NEAR(Time::timeAsDouble() - start, 0.15 + 0.4, 0.03);
    EXPECT_FALSE(first->IsStartWar);
    RunUntil([&] { return first->IsStartWar; }, 2);
    EXPECT_NEAR(Time::timeAsDouble() - start, 0.15 + 0.4 + 1.0, 0.03);
    EXPECT_NEAR(first->transform()->localScale().x, 1.f, 0.02f);
}

// The result sequence after a one-for-one fight of player against boss.
struct ResultCase {
    const char* name;
    int player, boss;
    // The arguments of GameFinish: 1 for a win or 2 for a loss, then the reward.
    std::vector<int> finish;
    double finishDelay;  // from the last count
    GameType state;
    // What is left of the boss's count for the next try: 20 against 30 leaves 10, a win or a tie
    // leaves 0.
    int carried;
    bool gameOverEvent;
};
void PrintTo(const ResultCase& c, std::ostream* os) {
    *os << c.name;
}

class WarResult : public WarFlow, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(WarResult, SetsTheStateCarriesTheCountAndFinishesOnTime) {
    const ResultCase& c = GetParam();
    MyGame* player = MakePlayer(c.player);
    Globals::Instance().SetCurGameType(GameType::GameIng);
    // There is no boss in this test, so the message a boss would send is dispatched by hand. The
    // player needs the count before the first contact to work out the progress.
    MsgMng::Dispatch(MsgTypeEnum::GetBossHpEvent, {c.boss});
    // The contacts stop when the smaller side is used up: 20 of them for both 30 against 20 and 20
    // against 30.
    int contacts = std::min(c.player, c.boss);
    CountDown(c.player, c.boss, contacts);
    double end = Time::timeAsDouble();
    EXPECT_FLOAT_EQ(player->_lastNumber, 1.f);
    // Looks in between two steps of the sequence: the carried count is already stored and a loss
    // already announced, but the game state changes only with GameFinish, 1.5 s after the last
    // count at the earliest.
    RunFor(0.55);
    EXPECT_EQ(probe->Of(MsgTypeEnum::GameOverResultEvent).size(), c.gameOverEvent ? 1u : 0u);
    EXPECT_EQ(Globals::Instance().BossHaveHp, c.carried) << "set when the result is known";
    EXPECT_EQ(Globals::Instance().CurGameType(), GameType::GameIng);
    ASSERT_TRUE(RunUntil([&] { return !Finishes().empty(); }, 4));
    EXPECT_EQ(Finishes()[0].args, c.finish);
    EXPECT_NEAR(Finishes()[0].time - end, c.finishDelay, kFrame + 1e-6);
    EXPECT_EQ(Globals::Instance().CurGameType(), c.state);
    // Two more seconds show that the sequence does not send a second GameFinish.
    RunFor(2);
    EXPECT_EQ(Finishes().size(), 1u);
}

// The two lost cases finish a second later than the won one and also send GameOverResultEvent. The
// tie takes the loser's path with nothing to carry.
INSTANTIATE_TEST_SUITE_P(
    Cases, WarResult,
    ::testing::Values(ResultCase{"Won", 30, 20, {1, 10}, 1.5, GameType::GameWin, 0, false},
                      ResultCase{"Lost", 20, 30, {2, 0}, 2.5, GameType::GameFaile, 10, true},
                      ResultCase{"Tie", 25, 25, {2, 0}, 2.5, GameType::GameFaile, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WarFlow, TheCameraStandsAtTheProgressAndNeverMovesBack) {
    MyGame* player = MakePlayer(30);
    MsgMng::Dispatch(MsgTypeEnum::GetBossHpEvent, {20});
    Animator* cam = player->_cameraAnimator.Get();
    CountDown(30, 20, 5);  // 5 of the 20 red figures gone
    Frames(1);
    AnimatorStateInfo info = cam->GetCurrentStateInfo(0);
    EXPECT_EQ(info.name, "play");
    EXPECT_NEAR(info.normalizedTime, 0.25f, 1e-5f);
    // The clip is not playing: with speed 0 it is held at the time the progress sets, here (20 -
    // 15) / 20 = 0.25.
    EXPECT_FLOAT_EQ(cam->speed, 0.f);
    EXPECT_EQ(player->_numberV, 15);
    EXPECT_EQ(player->_maxNumberV, 20);
    // A count that does not raise the progress changes nothing.
    MsgMng::Dispatch(MsgTypeEnum::SetVsNumberEvet, {28, 17});
    RunFor(1);
    EXPECT_NEAR(cam->GetCurrentStateInfo(0).normalizedTime, 0.25f, 1e-5f);
    EXPECT_FLOAT_EQ(player->_lastNumber, 0.25f);
    EXPECT_TRUE(Finishes().empty());
}

TEST_F(WarFlow, ALostWarsCountComesBackOnTheNextTryWithItsDigitState) {
    MyGame* player = MakePlayer(20);
    BossRole* boss = MakeBoss(30);
    StartWar(player);
    ASSERT_EQ(player->m_bossHp, 30);
    // The player's 20 are used up and the counts stand at (0, 10), which makes 10 the carried
    // count.
    CountDown(20, 30, 20);
    ASSERT_TRUE(RunUntil([&] { return !Finishes().empty(); }, 4));
    EXPECT_EQ(Globals::Instance().BossHaveHp, 10);
    // The next try: a new road brings a new boss that takes the carried count.
    player->CSH();
    // The old boss has to go before the new one is made, so that a single boss is left for the
    // next try.
    World::Current().Destroy(boss->gameObject());
    BossRole* next = MakeBoss(30);
    // MakeBoss asked for 30, but the carried 10 replaces it during the boss's first frame. The
    // digit state then has to suit two digits.
    EXPECT_EQ(next->MyNumber, 10);
    EXPECT_EQ(next->NumberAnimator->GetCurrentStateInfo(0).name, "bossShi");
    EXPECT_EQ(Shown(next->m_shiObjList), (std::vector<std::string>{"0", "1"}));
}

TEST_F(WarFlow, TheRestartMessageHandsTheCarriedCountToALiveBoss) {
    BossRole* boss = MakeBoss(7);
    Frames(1);
    // BossHaveHp is still 0 from the fixture's reset, and 0 means that there is nothing to hand
    // over.
    MsgMng::Dispatch(MsgTypeEnum::SetBossHpEvetn);
    EXPECT_EQ(boss->MyNumber, 7) << "nothing carried: nothing changes";
    Globals::Instance().BossHaveHp = 123;
    MsgMng::Dispatch(MsgTypeEnum::SetBossHpEvetn);
    EXPECT_EQ(boss->MyNumber, 123);
    EXPECT_EQ(boss->NumberAnimator->GetCurrentStateInfo(0).name, "bossBai");
    EXPECT_EQ(Shown(boss->m_baiObjList), (std::vector<std::string>{"3", "2", "1"}));
    // Going from 7 to 123 also has to clear the one-digit rig, or both numbers would show.
    EXPECT_EQ(Shown(boss->m_geObjList), (std::vector<std::string>{""}));
}

// Wars one side cannot fight end by the numbers once the player's side is ready.
struct UnfoughtCase {
    const char* name;
    int player, boss;
    std::vector<int> finish;
    int carried;
};
void PrintTo(const UnfoughtCase& c, std::ostream* os) {
    *os << c.name;
}

class UnfoughtWar : public WarFlow, public ::testing::WithParamInterface<UnfoughtCase> {};

TEST_P(UnfoughtWar, EndsByTheNumbersAtOnce) {
    const UnfoughtCase& c = GetParam();
    MyGame* player = MakePlayer(c.player);
    MakeBoss(c.boss);
    Globals::Instance().SetCurGameType(GameType::GameIng);
    StartWar(player);
    // No contact ever reports a count here, so the finish has to come from the numbers alone. The
    // bound of 8 s leaves room for the formation and the result sequence.
    ASSERT_TRUE(RunUntil([&] { return !Finishes().empty(); }, 8)) << "the war ends";
    EXPECT_EQ(Finishes()[0].args, c.finish);
    EXPECT_EQ(Globals::Instance().BossHaveHp, c.carried);
    EXPECT_TRUE(probe->Of(MsgTypeEnum::SetVsNumberEvet).empty()) << "no figure met another";
    // The progress goes straight to 1, so the camera stands at the end of its clip as after a
    // fought war.
    EXPECT_FLOAT_EQ(player->_lastNumber, 1.f);
    EXPECT_NEAR(player->_cameraAnimator->GetCurrentStateInfo(0).normalizedTime, 1.f, 1e-5f);
}

// A count of 1 puts no figure on the field, yet it still counts in the result: 1 against 5 carries
// 4, and 30 against 1 earns 29.
INSTANTIATE_TEST_SUITE_P(Cases, UnfoughtWar,
                         ::testing::Values(UnfoughtCase{"OneAgainstFive", 1, 5, {2, 0}, 4},
                                           UnfoughtCase{"ThirtyAgainstOne", 30, 1, {1, 29}, 0},
                                           UnfoughtCase{"OneAgainstOne", 1, 1, {2, 0}, 0},
                                           UnfoughtCase{"NothingAgainstThree", 0, 3, {2, 0}, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WarFlow, WithoutABossThePlayersNumberWinsIt) {
    MyGame* player = MakePlayer(9);
    ScopedLogCapture log;
    StartWar(player);
    ASSERT_TRUE(RunUntil([&] { return !Finishes().empty(); }, 5));
    // With no boss to answer, the boss's count is taken as 0 and the whole 9 becomes the reward.
    EXPECT_EQ(Finishes()[0].args, (std::vector<int>{1, 9}));
    EXPECT_TRUE(log->Contains(LogLevel::Error, "no boss answered StartBossWar"));
}

TEST_F(WarFlow, ALevelPreparedDuringTheFormationStopsTheWar) {
    MyGame* player = MakePlayer(40);
    MakeBoss(60);
    StartWar(player);
    // Stops inside the formation: the second ring is due at 0.05 s, while the turn, the growth and
    // the fight are still to come.
    RunFor(0.06);
    player->CSH();
    // Far longer than a formation and a result sequence take, so a step left over from the stopped
    // war would show itself.
    RunFor(6);
    EXPECT_TRUE(Finishes().empty());
    EXPECT_EQ(ActiveChildren(mode->blueFatherObj.Get()), 0);
    EXPECT_EQ(ActiveChildren(mode->redFatherObj.Get()), 0);
    // The children include the inactive figures back in the pool; one still marked as fighting
    // would carry that mark into its next use.
    for (auto& c : mode->blueFatherObj->children()) ASSERT_FALSE(c->GetComponent<Ball>()->IsStartWar);
}

TEST_F(WarFlow, AWonWarsSurvivorsJumpAndTheStateDumpShowsTheWar) {
    MyGame* player = MakePlayer(12);
    MakeBoss(4);
    StartWar(player);
    // No counts are dispatched by hand here: the figures have to meet and fight, hence the longer
    // bound.
    ASSERT_TRUE(RunUntil([&] { return !Finishes().empty(); }, 30));
    EXPECT_EQ(Finishes()[0].args, (std::vector<int>{1, 8}));
    int jumping = 0;
    // m_blueList keeps the fallen figures as well, so the inactive ones are skipped. Of 12
    // figures, 4 fell against the boss's 4.
    for (auto& ref : player->m_blueList) {
        Ball* b = ref.Get();
        if (b->gameObject()->activeSelf()) {
            EXPECT_TRUE(b->IsLive);
            jumping += b->RoleAnimaot->GetCurrentStateInfo(0).name == "jump";
        }
    }
    EXPECT_EQ(jumping, 8) << "every survivor jumps";
    Json war = StateDump::Collect()["war"];
    EXPECT_EQ(war["blue"], 8);
    EXPECT_EQ(war["red"], 0);
    // The dump gives the boss's own number, not what is left of it, so it still reads 4 after the
    // boss has lost.
    EXPECT_EQ(war["boss"], 4);
    EXPECT_EQ(war["BossHaveHp"], 0);
    EXPECT_EQ(war["lastGameFinish"], Json::array({1, 8}));
}

}  // namespace
}  // namespace td::test

namespace td::test {
namespace {

// A side whose figure template cannot be loaded forms nothing; the war still ends, by the numbers.
class MissingTemplate : public WarTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MissingTemplate, IsLoggedOnceAndTheWarStillEndsWithTheRightResult) {
    std::string key = GetParam();
    AssetDatabase::ClearOverlays();
    // The folder without the template goes in ahead of the common war fixtures. It has to be in
    // place before MakeGameMode, whose first frame fills the pools.
    AssetDatabase::AddOverlay(WarFixture(key == ChildMonsterPools::RedKey ? "missing_red" : "missing_blue"));
    AssetDatabase::AddOverlay(WarFixture());
    ScopedLogCapture log;
    // Made here and not in a constructor as in WarFlow, where the pools would be filled before the
    // overlays are changed.
    MakeGameMode();
    MyGame* player = MakePlayer(10);
    MakeBoss(7);
    StartWar(player);
    ASSERT_TRUE(RunUntil([&] { return !probe->Of(MsgTypeEnum::GameFinish).empty(); }, 8));
    EXPECT_EQ(probe->Of(MsgTypeEnum::GameFinish)[0].args, (std::vector<int>{1, 3}));
    size_t lines = 0;
    // The whole log line must equal the template's path. Each match adds 1, so a load tried and
    // logged again for every figure would fail the test.
    for (auto& r : log->records) lines += r.text == std::string(ChildMonsterPools::TemplateFolder) + key;
    EXPECT_EQ(lines, 1u);
}

// The strings must match the pools' keys letter for letter, since they also form the path looked
// for in the log.
INSTANTIATE_TEST_SUITE_P(Sides, MissingTemplate, ::testing::Values("redBall", "buleBall"),
                         [](const auto& info) { return std::string(info.param); });

class RoadBossTest : public WarTest {};

TEST_F(RoadBossTest, EveryRoadBossPlaceGetsOneBossWithTheRoadsCount) {
    GameObject* place = GameObject::Create("Boss");
    place->transform()->SetPosition({0, 0, 30});
    // The place stands on the road before the keeper's first frame, and the boss must appear as
    // its child with the count 18.
    place->AddComponent<RoadBoss>()->count = 18;
    MakeGameMode();
    Frames(1);
    auto bosses = World::Current().FindObjectsOfType<BossRole>();
    ASSERT_EQ(bosses.size(), 1u);
    EXPECT_EQ(bosses[0]->transform()->parent(), place->transform());
    EXPECT_EQ(bosses[0]->transform()->position(), glm::vec3(0, 0, 30));
    EXPECT_EQ(bosses[0]->MyNumber, 18);

    // The next level's road: its place gets a boss that takes the carried count; the old one
    // keeps its single boss.
    Globals::Instance().BossHaveHp = 5;
    GameObject* next = GameObject::Create("Boss");
    next->AddComponent<RoadBoss>()->count = 40;
    // This message makes the places look for their boss again: the new one gets a boss, and the
    // old one must not get a second.
    MsgMng::Dispatch(MsgTypeEnum::HuiShouBallEvent);
    Frames(1);
    bosses = World::Current().FindObjectsOfType<BossRole>();
    ASSERT_EQ(bosses.size(), 2u);
    // The order of the found bosses is not relied on; the new one is known by its parent. Its
    // number is the carried 5, not the road's 40.
    BossRole* fresh = bosses[0]->transform()->parent() == next->transform() ? bosses[0] : bosses[1];
    EXPECT_EQ(fresh->transform()->parent(), next->transform());
    EXPECT_EQ(fresh->MyNumber, 5);
}

}  // namespace
}  // namespace td::test
