// The figures' pools: filled at scene start, taken from and given back, never holding one figure
// twice, and every active figure taken back when a level is prepared.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/log.h"
#include "engine/render/mesh_renderer.h"
#include "war_fixture.h"

namespace td::test {
namespace {

using Pools = ChildMonsterPools;

// Reads the material of the figure's first child, where the body mesh is expected; the child must
// exist. A body without a renderer gives an empty string, which then fails the comparison with a
// material path.
std::string BodyMaterial(GameObject* figure) {
    Transform* body = figure->transform()->GetChild(0);
    auto* r = body->gameObject()->GetComponent<MeshRenderer>();
    return r ? r->material : "";
}

// Adds no game mode of its own, so each test calls MakeGameMode itself and can change the user
// data before the figures are made.
class PoolsTest : public WarTest {};

TEST_F(PoolsTest, SceneStartMakes301BlueAnd281RedFiguresAllIdle) {
    // Must come before MakeGameMode: the figures are checked for their skin right after they are
    // made, and the 4 in the expected material path comes from this data.
    User::Instance()->Data().curPreId = 4;
    User::Instance()->Data()._showLv = 4;
    GameModeBase* mode = MakeGameMode();
    GameObject* blue = mode->blueFatherObj.Get();
    GameObject* red = mode->redFatherObj.Get();
    ASSERT_EQ(blue->children().size(), 301u);
    ASSERT_EQ(red->children().size(), 281u);
    EXPECT_EQ(ActiveChildren(blue), 0);
    EXPECT_EQ(ActiveChildren(red), 0);
    // The source figure of each side stays out of its pool.
    EXPECT_EQ(Pools::Instance().PooledCount(Pools::BlueKey), 300);
    EXPECT_EQ(Pools::Instance().PooledCount(Pools::RedKey), 280);
    for (auto& c : blue->children()) {
        ASSERT_TRUE(c->GetComponent<Ball>()->IsBlue);
        ASSERT_EQ(BodyMaterial(c.get()), "Bundles/Caizhi/4") << "not a trial level: the chosen skin";
        ASSERT_EQ(c->layer(), Ball::BlueLayer);
    }
    for (auto& c : red->children()) {
        ASSERT_FALSE(c->GetComponent<Ball>()->IsBlue);
        // For red only the difference from the blue layer is required, not one particular layer.
        ASSERT_NE(c->layer(), Ball::BlueLayer);
    }
}

TEST_F(PoolsTest, BringingFiguresIntoTheCacheAheadChangesNothing) {
    GameModeBase* mode = MakeGameMode();
    Pools& pools = Pools::Instance();
    GameObject* a = pools.GetPools(Pools::RedKey);
    GameObject* b = pools.GetPools(Pools::RedKey);
    ASSERT_TRUE(a && b);
    // The pool works as a stack, so giving back b and then a puts a on top. The last two checks
    // use that order to see whether Prefetch disturbed it.
    for (GameObject* figure : {b, a}) pools.SetPools(Pools::RedKey, figure);  // a is handed out next
    // A figure destroyed while pooled, a key without a pool and counts past the pool's end.
    World::Current().DestroyImmediate(mode->blueFatherObj->transform()->GetChild(5)->gameObject());
    pools.Prefetch(Pools::RedKey, 0, 1000);
    // Runs past the end: 290 + 50 is 340, while the blue pool started with 300.
    pools.Prefetch(Pools::BlueKey, 290, 50);
    pools.Prefetch("noSuchBall", 0, 4);
    // Taking figures out to warm them and not returning them would lower this number; activating
    // them would show in the two checks that follow.
    EXPECT_EQ(pools.PooledCount(Pools::RedKey), 280);
    EXPECT_EQ(ActiveChildren(mode->redFatherObj.Get()), 0);
    EXPECT_EQ(ActiveChildren(mode->blueFatherObj.Get()), 0);
    EXPECT_EQ(pools.GetPools(Pools::RedKey), a);
    EXPECT_EQ(pools.GetPools(Pools::RedKey), b);
}

TEST_F(PoolsTest, TakingGivesTheLastPooledFigureAndAnEmptyPoolMakesANewOne) {
    GameModeBase* mode = MakeGameMode();
    Pools& pools = Pools::Instance();
    GameObject* a = pools.GetPools(Pools::RedKey);
    GameObject* b = pools.GetPools(Pools::RedKey);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->activeSelf());
    // Returned in the reverse of the order they were taken, so a must come out first again.
    pools.SetPools(Pools::RedKey, b);
    pools.SetPools(Pools::RedKey, a);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(pools.GetPools(Pools::RedKey), a);
    EXPECT_EQ(pools.GetPools(Pools::RedKey), b);

    // Take every idle blue figure, then one more: a new one is made under the blue parent.
    std::set<GameObject*> taken;
    // The set drops duplicates, so its size falls below 300 if any figure comes out twice.
    for (int i = 0; i < 300; ++i) taken.insert(pools.GetPools(Pools::BlueKey));
    EXPECT_EQ(taken.size(), 300u) << "no figure is handed out twice";
    GameObject* extra = pools.GetPools(Pools::BlueKey);
    ASSERT_TRUE(extra);
    EXPECT_FALSE(taken.count(extra));
    EXPECT_EQ(extra->transform()->parent(), mode->blueFatherObj->transform());
    // The 301 figures from scene start plus the one just made.
    EXPECT_EQ(mode->blueFatherObj->children().size(), 302u);
}

// A figure given back twice, or a piece whose flight outlived a level preparation: every way a
// figure could reach its pool twice.
struct DoubleCase {
    // Every act has to leave the piece in its pool exactly once, by whatever route, because the
    // shared checks in the test body start from that state.
    const char* name;
    void (*act)(Pools&, GameObject* piece, uint64_t lease, GameModeBase* mode);
};
void PrintTo(const DoubleCase& c, std::ostream* os) {
    *os << c.name;
}

class DoublePool : public WarTest, public ::testing::WithParamInterface<DoubleCase> {};

TEST_P(DoublePool, APoolNeverHoldsOneFigureTwiceNorHandsItOutTwice) {
    GameModeBase* mode = MakeGameMode();
    Pools& pools = Pools::Instance();
    GameObject* piece = pools.GetPools(Pools::RedKey);
    ASSERT_TRUE(piece);
    // The lease stands for this one outing of the figure. A thrower keeps it and shows it on
    // return, so a late return can be told from a current one.
    uint64_t lease = pools.LeaseOf(piece);
    EXPECT_NE(lease, 0u);
    GetParam().act(pools, piece, lease, mode);

    EXPECT_TRUE(pools.IsPooled(piece));
    // A piece stored twice would make this 281.
    EXPECT_EQ(pools.PooledCount(Pools::RedKey), 280);
    std::set<GameObject*> out;
    // Takes exactly as many as the pool should hold. A duplicate would shrink the set, and a
    // missing figure would make the pool create one, raising the child count below to 282.
    for (int i = 0; i < 280; ++i) out.insert(pools.GetPools(Pools::RedKey));
    EXPECT_EQ(out.size(), 280u);
    EXPECT_TRUE(out.count(piece));
    EXPECT_EQ(mode->redFatherObj->children().size(), 281u) << "the pool had exactly its figures";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DoublePool,
    ::testing::Values(DoubleCase{"GivenBackTwice",
                                 [](Pools& p, GameObject* piece, uint64_t, GameModeBase*) {
                                     p.SetPools(Pools::RedKey, piece);
                                     // The second return must leave the pool as it is.
                                     p.SetPools(Pools::RedKey, piece);
                                 }},
                      DoubleCase{"RecycledInFlightThenReturnedByItsThrower",
                                 [](Pools& p, GameObject* piece, uint64_t lease, GameModeBase*) {
                                     // Recycling takes the piece back while its thrower still
                                     // holds the lease, so the return that follows has to be
                                     // refused.
                                     MsgMng::Dispatch(MsgTypeEnum::HuiShouBallEvent);
                                     EXPECT_FALSE(p.ReturnLeased(Pools::RedKey, piece, lease));
                                 }},
                      DoubleCase{"RecycledTakenAgainThenTheOldThrowerReturnsIt",
                                 [](Pools& p, GameObject* piece, uint64_t lease, GameModeBase*) {
                                     MsgMng::Dispatch(MsgTypeEnum::HuiShouBallEvent);
                                     // Taking the piece again gives it a new lease. If the old one
                                     // were still accepted, a figure in use would be pulled back
                                     // into the pool.
                                     GameObject* again = p.GetPools(Pools::RedKey);
                                     ASSERT_EQ(again, piece) << "the last pooled figure comes out first";
                                     EXPECT_FALSE(p.ReturnLeased(Pools::RedKey, piece, lease))
                                         << "out on a new lease";
                                     // A plain return by the current holder, so that the shared
                                     // checks find the piece pooled.
                                     p.SetPools(Pools::RedKey, again);
                                 }},
                      DoubleCase{"RecycledTwice",
                                 [](Pools&, GameObject*, uint64_t, GameModeBase*) {
                                     MsgMng::Dispatch(MsgTypeEnum::HuiShouBallEvent);
                                     // The first event has already put every active figure back,
                                     // so the second must add nothing.
                                     MsgMng::Dispatch(MsgTypeEnum::HuiShouBallEvent);
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PoolsTest, LevelPreparationTakesEveryActiveFigureBackOnceAndResetsIt) {
    GameModeBase* mode = MakeGameMode();
    Pools& pools = Pools::Instance();
    std::vector<Ball*> blue, red;
    for (int i = 0; i < 12; ++i) blue.push_back(pools.GetPools(Pools::BlueKey)->GetComponent<Ball>());
    for (int i = 0; i < 9; ++i) red.push_back(pools.GetPools(Pools::RedKey)->GetComponent<Ball>());
    for (Ball* b : blue) b->IsStartWar = true;
    // Two of them already went back in a contact.
    blue[0]->IsLive = red[0]->IsLive = false;
    pools.SetPools(Pools::BlueKey, blue[0]->gameObject());
    pools.SetPools(Pools::RedKey, red[0]->gameObject());

    MsgMng::Dispatch(MsgTypeEnum::HuiShouBallEvent);
    EXPECT_EQ(ActiveChildren(mode->blueFatherObj.Get()), 0);
    EXPECT_EQ(ActiveChildren(mode->redFatherObj.Get()), 0);
    // 12 blue were taken, 1 went back by hand and 11 by the event; pooling the first one again
    // would give 301.
    EXPECT_EQ(pools.PooledCount(Pools::BlueKey), 300);
    EXPECT_EQ(pools.PooledCount(Pools::RedKey), 280);
    // Starts at 1 because the first figure was already in its pool when the event came, and its
    // state is not checked here.
    for (size_t i = 1; i < blue.size(); ++i) {
        EXPECT_TRUE(blue[i]->IsLive);
        EXPECT_FALSE(blue[i]->IsStartWar) << "reset for the next formation";
    }
}

TEST_F(PoolsTest, GameInterDropsTheLevelObject) {
    GameModeBase* mode = MakeGameMode();
    // A second handle, held by the test: it shows whether the object itself is destroyed or the
    // game mode has only let go of it.
    Ref<GameObject> level(GameObject::Create("Level"));
    mode->m_game_level_Obj = level;
    ScopedLogCapture log;
    MsgMng::Dispatch(MsgTypeEnum::GameInter, {7});
    EXPECT_TRUE(log->Contains("加载地形lv 7"));
    // The mode's own reference is cleared during the dispatch, while the object is checked for
    // destruction only after a frame has run.
    EXPECT_FALSE(mode->m_game_level_Obj.Get());
    Frames(1);
    EXPECT_EQ(level.Get(), nullptr);
    MsgMng::Dispatch(MsgTypeEnum::GameInter, {8});
    EXPECT_TRUE(log->Contains("加载地形lv 8")) << "nothing to drop is fine";
}

}  // namespace
}  // namespace td::test
