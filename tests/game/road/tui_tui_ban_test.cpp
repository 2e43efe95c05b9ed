// The pushing plate against bigger and smaller numbers: its pace, the units it takes, when it is
// spent and when the run is lost.
#include "game/gameplay/hazards/tui_tui_ban.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collision.h"
#include "game/frame/msg_mng.h"
#include "game/gameplay/effects/effect_manager.h"
#include "road_fixture.h"

namespace td::test {
namespace {

// Stands in for the player: holds a number, loses one on every UpdateFontNumnber and records what
// the plate sends.
class FakePlayer : public Component {
    TD_COMPONENT(FakePlayer, Component)
  public:
    int number = 0;
    int fonts = 0, throws = 0;
    std::vector<bool> speeds;
    std::vector<std::pair<int, int>> finishes;
    // Game time of each unit taken, so that a test can check the gap between two neighbouring
    // units and not just their total.
    std::vector<double> fontTimes;

    // Binds the handlers to this object, so it has to run before the first touch; the fixture's
    // constructor calls it right after adding the component.
    void Listen() {
        MsgMng::AddListener(MsgTypeEnum::UpdateFontNumnber, MsgHandler::Bind<&FakePlayer::OnFont>(this));
        MsgMng::AddListener(MsgTypeEnum::ThrowOneFontEvent, MsgHandler::Bind<&FakePlayer::OnThrow>(this));
        MsgMng::AddListener(MsgTypeEnum::UpdateSpeed, MsgHandler::Bind<&FakePlayer::OnSpeed>(this));
        MsgMng::AddListener(MsgTypeEnum::GameFinish, MsgHandler::Bind<&FakePlayer::OnFinish>(this));
    }
    void OnFont(Msg&) {
        ++fonts;
        fontTimes.push_back(Time::timeAsDouble());
        // The count in fonts rises with each message even when the number is already 0, so a plate
        // that asks for one unit too many shows up in fonts although the number stays at 0.
        number = std::max(0, number - 1);
    }
    void OnThrow(Msg&) { ++throws; }
    void OnSpeed(Msg& m) { speeds.push_back(m.GetParam<bool>(0)); }
    void OnFinish(Msg& m) { finishes.emplace_back(m.GetParam<int>(0), m.GetParam<int>(1)); }
};

// Puts one plate prefab at z = 20 and a fake player into the world. The two are linked by messages
// and by RoadEvents::playerNumber, and a test drives the contact by calling Touch.
class PlateTest : public RoadTest {
  protected:
    PlateTest() {
        StartHub();
        auto tmpl = AssetDatabase::Load<TemplateAsset>("Bundles/Prefab/Elements/Plate");
        EXPECT_TRUE(tmpl);
        group = World::Current().Instantiate(tmpl->root());
        group->transform()->SetPosition({0, 0, 20});
        plate = group->GetComponentInChildren<TuiTuiBan>();
        playerObj = GameObject::Create("Player");
        player = playerObj->AddComponent<FakePlayer>();
        player->Listen();
        // This answer is how the plate tells the player from other objects: a value means the
        // player, nullopt means anything else. The number is read at the moment of the call, so a
        // test can set player->number right up to the touch.
        RoadEvents::playerNumber = [this](GameObject* go) -> std::optional<int> {
            if (go == playerObj) return player->number;
            return std::nullopt;
        };
        Globals::Instance().SetCurGameType(GameType::GameIng);
    }
    // Calls the collision handler directly with a hand-filled Collision, so the tests need no real
    // movement or physics contact. Just the object and its transform are set.
    void Touch(GameObject* who) {
        Collision c;
        c.gameObject = who;
        c.transform = who->transform();
        plate->OnCollisionEnter(c);
    }
    // Runs frames until the plate is over or gone (at most 10 s).
    void RunOut() {
        // The Ref is checked before plate is dereferenced because a spent plate destroys itself
        // and leaves the raw pointer dangling. Tests have to assign plateRef before they call
        // this.
        for (int i = 0; i < 600; ++i) {
            if (!plateRef.Alive() || plate->m_isOver) return;
            Frames(1);
        }
    }

    GameObject* group = nullptr;
    TuiTuiBan* plate = nullptr;
    Ref<TuiTuiBan> plateRef;
    GameObject* playerObj = nullptr;
    FakePlayer* player = nullptr;
};

TEST_F(PlateTest, ABiggerNumberPushesItThroughAndGoesOnWithTheRest) {
    // The number is set before the first frame because the interval and the digits checked below
    // are worked out from it by the end of that frame.
    plate->NpcNumber = 20;
    plateRef = Ref<TuiTuiBan>(plate);
    Frames(1);
    EXPECT_FLOAT_EQ(plate->m_deCd, 1.2f / 20);
    // Digits are listed ones first: 20 reads as 0, then 2.
    EXPECT_EQ(DigitRig::Shown(plate->m_shiObjList), (std::vector<int>{0, 2}));
    player->number = 25;
    ScopedLogCapture log;
    Touch(playerObj);
    EXPECT_EQ(plate->PlayNumber, 25);
    ASSERT_EQ(player->speeds, std::vector<bool>{true});
    // Worked out before the run, since the plate no longer exists when the smoke is checked. The
    // box stands 3 ahead of the plate's starting place.
    const glm::vec3 smokeAt = plate->transform()->position() + glm::vec3(0, 0, 3);
    RunOut();
    EXPECT_EQ(player->fonts, 20);
    EXPECT_EQ(player->throws, 20);
    EXPECT_EQ(player->number, 5);
    // 1.2 s shared by 20 units gives 0.06 s each. Frames can only make a unit later, so the gap
    // has a lower bound and no upper one.
    for (size_t i = 1; i < player->fontTimes.size(); ++i)
        EXPECT_GE(player->fontTimes[i] - player->fontTimes[i - 1], 0.06 - 1e-6) << "unit " << i;
    // The touch sends true and the end of the plate sends false, which pairs the two speed changes
    // when the player wins.
    EXPECT_EQ(player->speeds, (std::vector<bool>{true, false}));
    EXPECT_TRUE(player->finishes.empty());
    EXPECT_TRUE(log->Contains("结束了m_runNumber 19   NpcNumber  20"));
    EXPECT_FALSE(plateRef.Alive()) << "destroyed at the 20th unit";
    // The smoke where the plate ended, at the box.
    const auto* smokes = Globals::Instance().effectMng()->EffectsOf(TuiTuiBan::kSmokeEffect);
    ASSERT_TRUE(smokes && smokes->size() == 1);
    EXPECT_NEAR(glm::distance((*smokes)[0]->EffectObj()->transform()->position(), smokeAt), 0, 1e-3f);
    // A few more frames show that no further unit is taken once the plate is gone.
    Frames(5);
    EXPECT_EQ(player->fonts, 20);
}

TEST_F(PlateTest, ASmallerNumberRunsOutAndTheRunIsLost) {
    plate->NpcNumber = 20;
    plateRef = Ref<TuiTuiBan>(plate);
    Frames(1);
    player->number = 12;
    // A non-zero value beforehand gives the later check for 0 something to prove.
    Globals::Instance().BossHaveHp = 9;
    ScopedLogCapture log;
    Touch(playerObj);
    RunOut();
    EXPECT_EQ(player->fonts, 12);
    EXPECT_EQ(player->number, 0);
    ASSERT_EQ(player->finishes.size(), 1u);
    EXPECT_EQ(player->finishes[0], std::make_pair(0, 0));
    EXPECT_TRUE(log->Contains("数字耗尽了m_runNumber 12"));
    EXPECT_EQ(Globals::Instance().CurGameType(), GameType::GameFaile);
    EXPECT_EQ(Globals::Instance().BossHaveHp, 0);
    ASSERT_TRUE(plateRef.Alive()) << "an exhausted plate stays";
    // 20 less the 12 units paid leaves 8. That is one digit, so it moves to the ones rig and both
    // places of the two-digit rig read -1, meaning no digit shown.
    EXPECT_EQ(plate->CurNumber, 8);
    EXPECT_EQ(DigitRig::Shown(plate->m_geObjList), std::vector<int>{8});
    EXPECT_EQ(DigitRig::Shown(plate->m_shiObjList), (std::vector<int>{-1, -1}));
    EXPECT_EQ(player->speeds, std::vector<bool>{true}) << "the run is over; the plate does not let go";
    // Thirty frames are about 0.5 s, room for some eight more units at 0.06 s each if the plate
    // were still counting.
    Frames(30);
    EXPECT_EQ(player->fonts, 12) << "an exhausted plate ignores every further frame";
    EXPECT_EQ(player->finishes.size(), 1u);
}

// Guards the order of the two end checks: after the 7th unit both numbers are used up, and the
// plate's end has to win over the player's loss.
TEST_F(PlateTest, EqualNumbersSpendThePlateAndLeaveNothing) {
    plate->NpcNumber = 7;
    plateRef = Ref<TuiTuiBan>(plate);
    Frames(1);
    player->number = 7;
    Touch(playerObj);
    RunOut();
    EXPECT_EQ(player->number, 0);
    EXPECT_TRUE(player->finishes.empty()) << "the plate is spent before a unit is missing";
    EXPECT_FALSE(plateRef.Alive());
}

TEST_F(PlateTest, ARunnerArrivingWithNothingLosesAtTheFirstUnit) {
    plate->NpcNumber = 5;
    plateRef = Ref<TuiTuiBan>(plate);
    Frames(1);
    player->number = 0;
    Touch(playerObj);
    RunOut();
    // The loss is reported without asking for a unit first, so no UpdateFontNumnber arrives.
    EXPECT_EQ(player->fonts, 0);
    ASSERT_EQ(player->finishes.size(), 1u) << "rather than pushing a plate that never moves";
    EXPECT_TRUE(plateRef.Alive());
}

TEST_F(PlateTest, TheIntervalComesFromTimeUpTo30AndFromSpeedAbove) {
    struct Case {
        int number;
        float expected;
    };
    const float speed = 3.0f / 1.2f;  // the box stands 3 ahead: 2.5 units a second
    // 30 and 31 sit on either side of the switch: 1.2 / 30 is 0.04 s, while 2.5 / 31 is about
    // 0.081 s, so the interval jumps up there. At 200 it is 0.0125 s.
    const Case cases[] = {{1, 1.2f}, {30, 1.2f / 30}, {31, speed / 31}, {200, speed / 200}};
    for (const Case& c : cases) {
        auto tmpl = AssetDatabase::Load<TemplateAsset>("Bundles/Prefab/Elements/Plate");
        // Each case gets a new plate, since the number has to be in place before a plate's first
        // frame.
        GameObject* g = World::Current().Instantiate(tmpl->root());
        auto* p = g->GetComponentInChildren<TuiTuiBan>();
        p->NpcNumber = c.number;
        Frames(1);
        EXPECT_NEAR(p->m_speed, speed, 1e-5f);
        EXPECT_NEAR(p->m_deCd, c.expected, 1e-6f) << c.number;
        EXPECT_EQ(p->CurNumber, c.number);
    }
}

TEST_F(PlateTest, ItTravelsToTheBoxAndFlattensOnTheWay) {
    // Above 30 the interval is 2.5 / 60, about 0.042 s, so 60 units need about 2.5 s. The trip to
    // the box takes 1.2 s, which leaves time to look at a plate that has arrived but is still
    // counting.
    plate->NpcNumber = 60;
    plateRef = Ref<TuiTuiBan>(plate);
    Frames(1);
    const glm::vec3 start = plate->transform()->position();
    const float depth = plate->transform()->localScale().z;
    player->number = 100;
    Touch(playerObj);
    // Halfway through the trip the plate should have covered about 1.5 and lost about half its
    // depth; the bounds of 1.0 and 0.6 leave slack for frame steps.
    RunUntilTime(Time::timeAsDouble() + 0.6);
    EXPECT_GT(plate->transform()->position().z, start.z + 1.0f);
    EXPECT_LT(plate->transform()->localScale().z, depth * 0.6f);
    EXPECT_FLOAT_EQ(plate->transform()->position().x, start.x);
    // Now 1.6 s after the touch, past the 1.2 s of travel.
    RunUntilTime(Time::timeAsDouble() + 1.0);
    EXPECT_NEAR(plate->transform()->position().z, start.z + 3, 1e-4f)
        << "stops at the box, does not overshoot";
    EXPECT_LT(plate->transform()->localScale().z, depth * 0.01f);
    EXPECT_GT(plate->transform()->localScale().z, 0) << "a sliver of depth stays, no box of no volume";
    EXPECT_FALSE(plate->m_isOver) << "a plate of 60 is still counting";
}

TEST_F(PlateTest, OnlyTheFirstTouchOfThePlayerCounts) {
    Frames(1);
    GameObject* stranger = GameObject::Create("Ball");
    player->number = 50;
    Touch(stranger);
    EXPECT_FALSE(plate->m_isJinRu);
    EXPECT_TRUE(player->speeds.empty());
    Frames(5);
    EXPECT_EQ(player->fonts, 0) << "a touch by anything but the player moves nothing";
    Touch(playerObj);
    // Changing the number between the touches makes a repeated read visible: PlayNumber would
    // become 3 instead of staying at 50.
    player->number = 3;
    Touch(playerObj);
    EXPECT_EQ(plate->PlayNumber, 50);
    EXPECT_EQ(player->speeds.size(), 1u);
}

TEST_F(PlateTest, RunningIntoItWithTheMoverIsTheTouch) {
    plate->NpcNumber = 3;
    plateRef = Ref<TuiTuiBan>(plate);
    Frames(1);
    // A runner on the plate's level, just before it, moving forward with a character mover.
    GameObject* runner = GameObject::Create("Runner");
    runner->transform()->SetPosition({0, 0.6f, 18.8f});
    auto* mover = runner->AddComponent<CharacterController>();
    mover->height = 0.8f;
    mover->radius = 0.22f;
    // Replaces the fixture's answer so that the runner counts as the player, with the number 9.
    RoadEvents::playerNumber = [runner](GameObject* go) -> std::optional<int> {
        if (go == runner) return 9;
        return std::nullopt;
    };
    // Here the contact comes from the mover's own steps at 3 units a second, not from Touch. The
    // loop is bounded so that a missed contact fails the checks below instead of hanging.
    for (int i = 0; i < 60 && !plate->m_isJinRu; ++i) {
        mover->Move({0, 0, 3 * kFrame});
        Frames(1);
    }
    EXPECT_TRUE(plate->m_isJinRu);
    EXPECT_EQ(plate->PlayNumber, 9);
    EXPECT_EQ(plate->m_mainBody.Get(), runner->transform());
}

}  // namespace
}  // namespace td::test
