// The red pool that lends the thrown pieces: a ball is never pooled twice nor handed out twice,
// also when a level preparation takes back the live balls while pieces are still in the air.
#include <set>

#include "run_fixture.h"

namespace td::test {
namespace {

using PoolsTest = RunTest;

// Every pooled red ball, checking that none is listed twice.
std::vector<GameObject*> PooledRed(bool& duplicate) {
    std::vector<GameObject*> out;
    std::set<GameObject*> seen;
    duplicate = false;
    auto& dict = ChildMonsterPools::Instance().PonlsDict;
    if (!dict) return out;
    for (auto& ref : (*dict)[ChildMonsterPools::RedKey])
        if (GameObject* go = ref.Get()) {
            if (!seen.insert(go).second) duplicate = true;
            out.push_back(go);
        }
    return out;
}

TEST_F(PoolsTest, TheSceneFillsThePoolsUnderTheirParents) {
    ChildMonsterPools& pools = ChildMonsterPools::Instance();
    ASSERT_TRUE(pools.RedObj);
    ASSERT_TRUE(pools.BlueObj);
    EXPECT_EQ(pools.PooledCount(ChildMonsterPools::RedKey), 280);
    EXPECT_EQ(pools.PooledCount(ChildMonsterPools::BlueKey), 300);
    EXPECT_EQ(pools.BlueObj->transform()->parent(), player()->transform())
        << "the blue figures form where the player stops";
}

TEST_F(PoolsTest, ABallIsPooledOnceAndHandedOutOnce) {
    ChildMonsterPools& pools = ChildMonsterPools::Instance();
    const int idle = pools.PooledCount(ChildMonsterPools::RedKey);
    GameObject* a = pools.GetPools(ChildMonsterPools::RedKey);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->activeSelf());
    EXPECT_NE(pools.LeaseOf(a), 0u);
    EXPECT_EQ(pools.PooledCount(ChildMonsterPools::RedKey), idle - 1);
    {
        ScopedLogCapture log;
        pools.SetPools(ChildMonsterPools::RedKey, a);
        pools.SetPools(ChildMonsterPools::RedKey, a);
        EXPECT_TRUE(log->Contains("already in a pool"));
    }
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(pools.PooledCount(ChildMonsterPools::RedKey), idle);
    EXPECT_EQ(pools.LeaseOf(a), 0u);
    GameObject* first = pools.GetPools(ChildMonsterPools::RedKey);
    GameObject* second = pools.GetPools(ChildMonsterPools::RedKey);
    EXPECT_EQ(first, a) << "the most recently pooled ball comes first";
    EXPECT_NE(second, a) << "and only once";
    EXPECT_NE(pools.LeaseOf(first), pools.LeaseOf(second));

    // An empty pool makes a new ball under the side's parent.
    while (pools.PooledCount(ChildMonsterPools::RedKey) > 0) pools.GetPools(ChildMonsterPools::RedKey);
    GameObject* made = pools.GetPools(ChildMonsterPools::RedKey);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->transform()->parent(), pools.RedObj->transform());
    EXPECT_NE(pools.LeaseOf(made), 0u);
}

TEST_F(PoolsTest, AReturnOnAnOldLeaseLeavesTheBallToItsNewOwner) {
    ChildMonsterPools& pools = ChildMonsterPools::Instance();
    const int idle = pools.PooledCount(ChildMonsterPools::RedKey);
    GameObject* piece = pools.GetPools(ChildMonsterPools::RedKey);
    uint64_t lease = pools.LeaseOf(piece);
    MsgMng::Dispatch(MsgTypeEnum::HuiShouBallEvent);  // the ball set-up takes every live ball back
    EXPECT_FALSE(piece->activeSelf());
    EXPECT_FALSE(pools.ReturnLeased(ChildMonsterPools::RedKey, piece, lease)) << "already back";
    EXPECT_EQ(pools.PooledCount(ChildMonsterPools::RedKey), idle);
    GameObject* again = pools.GetPools(ChildMonsterPools::RedKey);  // a formation takes it
    ASSERT_EQ(again, piece);
    EXPECT_FALSE(pools.ReturnLeased(ChildMonsterPools::RedKey, piece, lease)) << "not the thrower's any more";
    EXPECT_TRUE(piece->activeSelf());
    EXPECT_EQ(pools.PooledCount(ChildMonsterPools::RedKey), idle - 1);
    EXPECT_TRUE(pools.ReturnLeased(ChildMonsterPools::RedKey, piece, pools.LeaseOf(piece)));
}

TEST_F(PoolsTest, ALevelPreparationMeetingPiecesInFlight) {
    ChildMonsterPools& pools = ChildMonsterPools::Instance();
    const int idle = pools.PooledCount(ChildMonsterPools::RedKey);
    StartRun();
    Frames(2);
    MyGame& p = *player();
    p.MyNumber = 10;
    PutObstacle(3, 1.0f);
    MsgMng::Dispatch(MsgTypeEnum::ThrowOneFontEvent);  // and a single piece (2.5 s)
    ASSERT_TRUE(RunUntil([&] { return p.piecesInFlight() == 4; }, 2));
    RunFor(0.3);
    GameCenter::Existing()->CSH();  // the player restarts with four pieces in the air
    EXPECT_EQ(p.piecesInFlight(), 0);
    RunFor(3.0);  // past every thrower's wait

    bool duplicate = false;
    std::vector<GameObject*> pooled = PooledRed(duplicate);
    EXPECT_FALSE(duplicate);
    EXPECT_EQ(int(pooled.size()), idle);
    for (GameObject* go : pooled) EXPECT_FALSE(go->activeSelf());
    std::set<GameObject*> taken;
    for (int i = 0; i < idle + 1; ++i) taken.insert(pools.GetPools(ChildMonsterPools::RedKey));
    EXPECT_EQ(int(taken.size()), idle + 1) << "every pooled ball and one new one, each handed out once";
}

TEST_F(PoolsTest, ARecycleWithoutTheResetStillPoolsEachPieceOnce) {
    ChildMonsterPools& pools = ChildMonsterPools::Instance();
    const int idle = pools.PooledCount(ChildMonsterPools::RedKey);
    StartRun();
    Frames(2);
    MyGame& p = *player();
    p.MyNumber = 20;
    PutObstacle(4, 1.0f);
    ASSERT_TRUE(RunUntil([&] { return p.piecesInFlight() == 4; }, 2));
    MsgMng::Dispatch(MsgTypeEnum::HuiShouBallEvent);                 // the recycle alone, pieces still out
    GameObject* reused = pools.GetPools(ChildMonsterPools::RedKey);  // one is taken again at once
    RunFor(1.5);                                                     // the thrower's 1.2 s are over
    EXPECT_EQ(p.piecesInFlight(), 0);
    EXPECT_TRUE(reused->activeSelf()) << "the thrower did not take it from its new owner";
    bool duplicate = false;
    EXPECT_EQ(int(PooledRed(duplicate).size()), idle - 1);
    EXPECT_FALSE(duplicate);
}

}  // namespace
}  // namespace td::test
