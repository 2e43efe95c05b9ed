// One figure in the fight: its target, its walk, the fall guard, the contact that takes one of
// each side out, the turn and the victory jump; and a whole 10 against 7 fight through physics.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/tween.h"
#include "engine/core/log.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"
#include "war_fixture.h"

namespace td::test {
namespace {

using Pools = ChildMonsterPools;

// Fixture for tests that stage single figures by hand. The game mode is built before each test
// body, so both sides' pools are already filled when Take draws from them, and a test decides for
// each figure whether it fights or only stands there as a target.
class BallTest : public WarTest {
  protected:
    BallTest() { mode = MakeGameMode(); }

    // A figure out of its pool standing at pos (its feet on the ground at y = 0).
    Ball* Take(const char* key, glm::vec3 pos, bool fighting = true) {
        // The position is set before RevoidType, and the place given here is the one the fall
        // guard test expects a fighter to return to. IsStartWar is written last, so the argument
        // decides it whatever the reset did.
        GameObject* go = Pools::Instance().GetPools(key);
        EXPECT_TRUE(go);
        go->transform()->SetPosition(pos);
        Ball* ball = go->GetComponent<Ball>();
        ball->RevoidType();
        ball->IsStartWar = fighting;
        return ball;
    }
    // Distance on the ground plane; height is left out so that a figure settling on the ground
    // does not count as walking.
    static float Flat(const glm::vec3& a, const glm::vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

    GameModeBase* mode = nullptr;
};

TEST_F(BallTest, AFighterWalksToItsNearestActiveEnemyFirstInListOrderOnATie) {
    Ball* blue = Take(Pools::BlueKey, {0, 0, 0});
    Ball* far = Take(Pools::RedKey, {0, 0, 6}, false);
    Ball* tieLater = Take(Pools::RedKey, {3, 0, 0}, false);  // taken first: the later child of the two
    Ball* tieEarlier = Take(Pools::RedKey, {-3, 0, 0}, false);
    // At distance 1 this one would beat both ties at distance 3, so giving it back to the pool
    // proves that idle figures are skipped.
    Ball* pooled = Take(Pools::RedKey, {0, 0, 1}, false);
    Pools::Instance().SetPools(Pools::RedKey, pooled->gameObject());
    // Guards the premise of the tie: it depends on the order in which the pool hands figures out,
    // and the check below means nothing if that order changes.
    ASSERT_LT(tieEarlier->transform()->GetSiblingIndex(), tieLater->transform()->GetSiblingIndex());
    (void)far;

    Frames(1);
    EXPECT_EQ(blue->CurTargetObj.Get(), tieEarlier) << "an idle figure is no target; ties go to list order";
    // The flag reads the other way round from its name: it is false while there is a target and
    // true when there is none, as the next test shows.
    EXPECT_FALSE(blue->m_isHave);
    float before = Flat(blue->transform()->position(), tieEarlier->transform()->position());
    Frames(30);
    float after = Flat(blue->transform()->position(), tieEarlier->transform()->position());
    // The target is not fighting and stays put, so the whole loss of distance is the walker's own:
    // 30 frames of kFrame seconds at m_speed.
    EXPECT_NEAR(before - after, 30 * kFrame * blue->m_speed, 0.02f) << "walks at m_speed units a second";
    // It faces where it goes.
    glm::vec3 fwd = blue->transform()->forward();
    // The target lies at x = -3, so the ideal forward is (-1, 0, 0); the bound leaves about 25
    // degrees of slack.
    EXPECT_LT(fwd.x, -0.9f);
}

TEST_F(BallTest, AFighterWithNoEnemyInRangeStandsStill) {
    Ball* blue = Take(Pools::BlueKey, {0, 0, 0});
    Ball* near = Take(Pools::RedKey, {0, 0, 2});
    Frames(1);
    ASSERT_EQ(blue->CurTargetObj.Get(), near);
    // Its enemy goes idle; the only other one is beyond 100 units.
    Pools::Instance().SetPools(Pools::RedKey, near->gameObject());
    // The pool hands out the last figure given back, so this is the same object as near, now one
    // unit outside the range.
    Ball* away = Take(Pools::RedKey, {0, 0, 101}, false);
    away->GetComponent<Rigidbody>()->useGravity = false;
    // Taken after the first frame, because the fighter may already have stepped toward its enemy
    // in it.
    glm::vec3 start = blue->transform()->position();
    Frames(20);
    EXPECT_TRUE(blue->m_isHave);
    EXPECT_LT(Flat(blue->transform()->position(), start), 1e-4f);
}

TEST_F(BallTest, EnemiesMadeAfterAFightersFirstFrameAreNotItsTargets) {
    Ball* blue = Take(Pools::BlueKey, {0, 0, 0});
    Frames(1);  // its first frame: it knows the 281 red figures that exist
    // The list counts idle figures too: 280 in the pool plus the source figure that never enters
    // it.
    ASSERT_EQ(blue->m_ballList.size(), 281u);
    // Every idle red figure is taken far away; the next one is made new, right beside it.
    for (int i = 0; i < 280; ++i)
        Take(Pools::RedKey, {40, 0, 40}, false)->GetComponent<Rigidbody>()->useGravity = false;
    // The loop has emptied the pool, so this call has to create a figure. The others stand about
    // 57 units away, still in range, which leaves the fighter something to choose.
    Ball* fresh = Take(Pools::RedKey, {0, 0, 1}, false);
    ASSERT_EQ(mode->redFatherObj->children().size(), 282u);
    Frames(2);
    // Without a target the next check would pass for the wrong reason.
    ASSERT_TRUE(blue->CurTargetObj.Get());
    EXPECT_NE(blue->CurTargetObj.Get(), fresh);
}

TEST_F(BallTest, ALiveFighterThatFallsIsPutBackAboveItsFormationPlace) {
    Ball* blue = Take(Pools::BlueKey, {1.5f, 0, -2});
    Ball* idle = Take(Pools::BlueKey, {2.5f, 0, -2}, false);
    // Both figures are moved sideways as well as below the ground, so the checks can tell a return
    // to the formation place from a mere lift in height.
    blue->transform()->SetPosition({45, -0.5f, 45});
    idle->transform()->SetPosition({46, -0.5f, 45});
    ScopedLogCapture log;
    Frames(1);
    glm::vec3 p = blue->transform()->position();
    EXPECT_FLOAT_EQ(p.x, 1.5f);
    EXPECT_FLOAT_EQ(p.y, 0.2f);
    EXPECT_FLOAT_EQ(p.z, -2.f);
    // One correction for two fallen figures: only the fighting one is put back.
    EXPECT_EQ(log->Count("强制修正"), 1u);
    EXPECT_LT(idle->transform()->position().y, -0.1f) << "a figure that is not fighting is left alone";
}

// A contact reported to both figures, as the physics step does.
void Touch(Ball* a, Ball* b) {
    // Each figure gets its own callback, one after the other. A pair handled in both would show up
    // below as two count messages and four effects.
    for (auto [self, other] : {std::pair{a, b}, std::pair{b, a}}) {
        Collision c;
        c.gameObject = other->gameObject();
        c.transform = other->transform();
        self->OnCollisionEnter(c);
    }
}

TEST_F(BallTest, AContactTakesOneOfEachSideOutOnceCountsAndPlaysTwoEffects) {
    std::vector<Ball*> blue, red;
    for (int i = 0; i < 4; ++i) blue.push_back(Take(Pools::BlueKey, {float(i), 0, 0}));
    for (int i = 0; i < 3; ++i) red.push_back(Take(Pools::RedKey, {float(i), 0, 3}));
    // Effect ids are expected to go up by one, so the two new effects are found as this id plus 1
    // and plus 2, blue first.
    int firstEffect = effects()->lastId();
    Touch(blue[1], red[2]);
    auto counts = probe->Of(MsgTypeEnum::SetVsNumberEvet);
    ASSERT_EQ(counts.size(), 1u);
    // Blue count first, then red: 4 - 1 and 3 - 1.
    EXPECT_EQ(counts[0].args, (std::vector<int>{3, 2}));
    EXPECT_EQ(effects()->lastId(), firstEffect + 2);
    const auto* blueDie = effects()->FindLive(firstEffect + 1);
    const auto* redDie = effects()->FindLive(firstEffect + 2);
    ASSERT_TRUE(blueDie && redDie);
    EXPECT_EQ(blueDie->EffectObj()->transform()->position(), glm::vec3(1, 0, 0));
    EXPECT_EQ(redDie->EffectObj()->transform()->position(), glm::vec3(2, 0, 3));
    ASSERT_TRUE(effects()->EffectsOf("Bundles/NewEffect/Prefab/number_bluedie"));
    ASSERT_TRUE(effects()->EffectsOf("Bundles/NewEffect/Prefab/number_reddie"));
    EXPECT_FALSE(blue[1]->IsLive);
    EXPECT_FALSE(red[2]->IsLive);
    EXPECT_TRUE(Pools::Instance().IsPooled(blue[1]->gameObject()));
    EXPECT_TRUE(Pools::Instance().IsPooled(red[2]->gameObject()));
    // 300 pooled at the start, 4 taken, 1 given back by the contact.
    EXPECT_EQ(Pools::Instance().PooledCount(Pools::BlueKey), 297);
}

// For a ball, otherLayer also picks the pool it is drawn from, and otherLive is applied; for a
// plain object otherLive is not used.
struct IgnoredCase {
    const char* name;
    int otherLayer;
    bool otherIsBall;
    bool otherLive;
};
void PrintTo(const IgnoredCase& c, std::ostream* os) {
    *os << c.name;
}

class IgnoredContact : public BallTest, public ::testing::WithParamInterface<IgnoredCase> {};

TEST_P(IgnoredContact, ChangesNothing) {
    const IgnoredCase& c = GetParam();
    Ball* blue = Take(Pools::BlueKey, {0, 0, 0});
    GameObject* other = nullptr;
    if (c.otherIsBall) {
        Ball* b = Take(c.otherLayer == Ball::BlueLayer ? Pools::BlueKey : Pools::RedKey, {0, 0, 1});
        // Set after Take, so the reset in there cannot overwrite the state under test.
        b->IsLive = c.otherLive;
        other = b->gameObject();
    } else {
        other = GameObject::Create("Wall");
        other->SetLayer(c.otherLayer);
    }
    Collision col;
    col.gameObject = other;
    blue->OnCollisionEnter(col);
    EXPECT_TRUE(blue->IsLive);
    EXPECT_TRUE(blue->gameObject()->activeSelf());
    EXPECT_TRUE(probe->Of(MsgTypeEnum::SetVsNumberEvet).empty());
}

// Each case breaks one condition for a hit: the other side, the enemy layer, a Ball component on
// the object, and an enemy that is still live.
INSTANTIATE_TEST_SUITE_P(Cases, IgnoredContact,
                         ::testing::Values(IgnoredCase{"SameSide", Ball::BlueLayer, true, true},
                                           IgnoredCase{"Ground", 0, false, true},
                                           IgnoredCase{"RedLayerWithoutBall", Ball::RedLayer, false, true},
                                           IgnoredCase{"DeadEnemy", Ball::RedLayer, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BallTest, TheTurnHoldsTheAnimatorUntilItFacesBack) {
    Ball* blue = Take(Pools::BlueKey, {0, 0, 0}, false);
    blue->KouZhang();
    Animator* anim = blue->RoleAnimaot.Get();
    ASSERT_TRUE(anim);
    EXPECT_FALSE(anim->enabled());
    // The figure is set to 90 degrees at once; the turn runs from there to 180.
    EXPECT_NEAR(blue->transform()->localEulerAngles().y, 90.f, 1e-3f);
    // At 1.0 seconds the turn must still be holding the animator, and by 1.25 it must have let go,
    // so a changed duration has to stay within that window.
    RunFor(1.0);
    EXPECT_FALSE(anim->enabled());
    RunFor(0.25);
    EXPECT_TRUE(anim->enabled());
    EXPECT_NEAR(blue->transform()->localEulerAngles().y, 180.f, 0.01f);
}

TEST_F(BallTest, TheVictoryJumpStartsWithinASecond) {
    Ball* blue = Take(Pools::BlueKey, {0, 0, 0}, false);
    blue->StartCoroutine(blue->WinJump());
    // Starting the coroutine does not start the jump; the figure is still standing until some
    // delay has passed.
    EXPECT_EQ(blue->RoleAnimaot->GetCurrentStateInfo().name, "stand");
    RunFor(0.95);
    EXPECT_EQ(blue->RoleAnimaot->GetCurrentStateInfo().name, "jump");
    EXPECT_NEAR(blue->transform()->localEulerAngles().y, 90.f, 1e-3f);
    EXPECT_EQ(blue->m_box->size, glm::vec3(0.1f, 0.2f, 0.1f));
}

// A whole fight through physics: 10 figures against 7, one of each side out per contact.
TEST_F(BallTest, TenAgainstSevenCountsDownToThreeSurvivors) {
    MyGame* player = MakePlayer(10);
    MakeBoss(7);
    StartWar(player);
    // The limit of 30 makes a fight that never ends fail here instead of hanging.
    ASSERT_TRUE(RunUntil([&] { return !probe->Of(MsgTypeEnum::GameFinish).empty(); }, 30)) << "the war ends";
    std::vector<std::vector<int>> counts;
    for (auto& h : probe->Of(MsgTypeEnum::SetVsNumberEvet)) counts.push_back(h.args);
    std::vector<std::vector<int>> expected;
    // Runs from {9, 6} to {3, 0}. Comparing the whole sequence also catches a contact that is
    // counted twice or skipped, which the survivor count alone could miss.
    for (int k = 1; k <= 7; ++k) expected.push_back({10 - k, 7 - k});
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(ActiveChildren(mode->blueFatherObj.Get()), 3);
    EXPECT_EQ(ActiveChildren(mode->redFatherObj.Get()), 0);
    // The second argument matches the three blue survivors.
    EXPECT_EQ(probe->Of(MsgTypeEnum::GameFinish)[0].args, (std::vector<int>{1, 3}));
}

}  // namespace
}  // namespace td::test
