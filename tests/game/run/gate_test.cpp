// Number gates: the arithmetic of every operation, the visual response it starts, the arming
// that lets only the first of two close gates count, and the end of a run at 0 or below.
#include "engine/core/random.h"
#include "game/gameplay/player/gate_math.h"
#include "run_fixture.h"

namespace td::test {
namespace {

// Calls ApplyGate directly, with no scene. The bounds 10 and 50 passed with every row matter only
// for a "?" operand, so no row here depends on them.
TEST(GateMath, EveryOperation) {
    struct Case {
        int number;
        const char* sign;
        const char* operand;
        int value;
    };
    // Division drops the fraction toward zero, so -7 / 2 gives -3, and dividing by 0 gives 0
    // instead of trapping. The lowest int is written as -2147483647 - 1 because 2147483648 does
    // not fit an int literal.
    const Case cases[] = {
        {7, "x", "2", 14},
        {97, "+", "5", 102},
        {10, "-", "3", 7},
        {10, "/", "3", 3},
        {10, "/", "0", 0},
        {10, "/", "-1", -10},
        {-7, "/", "2", -3},
        {3, "-", "5", -2},
        {10, "%", "2", 10},      // unknown sign: unchanged
        // Past the 32-bit range a number stops at its end instead of wrapping negative.
        {1 << 30, "x", "4", 2147483647},
        {2147483647, "+", "1", 2147483647},
        {-2147483647, "-", "5", -2147483647 - 1},
        {-(1 << 30), "x", "3", -2147483647 - 1},
    };
    for (const Case& c : cases) {
        GateResult r = ApplyGate(c.number, c.sign, c.operand, 10, 50);
        EXPECT_EQ(r.value, c.value) << c.number << c.sign << c.operand;
        // The flag tells that the operand could be read, not that the sign is known: the "%" row
        // is valid too.
        EXPECT_TRUE(r.valid);
        EXPECT_FALSE(r.random);
    }
    GateResult bad = ApplyGate(10, "+", "five", 10, 50);
    EXPECT_FALSE(bad.valid);
    EXPECT_EQ(bad.value, 10) << "an operand that is not a number changes nothing";
}

TEST(GateMath, RandomGatesStayInTheirBounds) {
    // A fixed seed keeps the draws repeatable, since the checks after the loop need values near
    // both ends to turn up.
    Random::InitState(7);
    // The minimums start above and the maximums below any expected result, so the first draw
    // replaces them.
    int lowAdd = 1000, highAdd = -1, lowMul = 1000, highMul = -1;
    for (int i = 0; i < 2000; ++i) {
        GateResult add = ApplyGate(5, "+", "?", 10, 50);
        EXPECT_TRUE(add.random);
        lowAdd = std::min(lowAdd, add.value - 5);
        highAdd = std::max(highAdd, add.value - 5);
        // Starting from 10 shows the factor in tenths: results from 12 to 30 mean 1.2 to 3.0. The
        // bounds 10 and 50 do not apply to a multiplication.
        int mul = ApplyGate(10, "x", "?", 10, 50).value;
        lowMul = std::min(lowMul, mul);
        highMul = std::max(highMul, mul);
    }
    EXPECT_EQ(lowAdd, 10);
    EXPECT_EQ(highAdd, 49) << "the upper bound is exclusive";
    EXPECT_GE(lowMul, 12);
    EXPECT_LE(highMul, 30);
    // The two range checks above would also pass for a constant factor; these two require a real
    // spread.
    EXPECT_LT(lowMul, 14);
    EXPECT_GT(highMul, 27);
    // With an exclusive upper bound, 3 to 4 leaves only 3, so 5 + 3 is 8 whatever is drawn.
    EXPECT_EQ(ApplyGate(5, "+", "?", 3, 4).value, 8) << "a gate's own bounds";
    // Any sign but "+" with "?" multiplies.
    int minus = ApplyGate(10, "-", "?", 10, 50).value;
    EXPECT_GE(minus, 12);
    EXPECT_LE(minus, 30);
}

using GateTest = RunTest;

TEST_F(GateTest, EachOperationStartsItsResponse) {
    struct Case {
        int start;
        const char* op;
        int value;
        const char* body;   // the number body's state right after the contact
        const char* model;  // the runner model's state
        int pieces;         // pieces thrown off
    };
    // The body plays "getShi" or "getBai" when the number grows to two or three digits, otherwise
    // "get". The pieces follow the operand, not the loss: "-5" and "/2" both turn 10 into 5, but
    // throw 5 and 2.
    const Case cases[] = {
        {7, "x2", 14, "getShi", "walk", 0},   {97, "+5", 102, "getBai", "xueZiGet", 0},
        {10, "+5", 15, "get", "xueZiGet", 0}, {4, "+3", 7, "get", "xueZiGet", 0},
        {40, "x3", 120, "getBai", "walk", 0}, {8, "+4", 12, "getShi", "xueZiGet", 0},
        {10, "-1", 9, "hit", "walk", 1},      {10, "-5", 5, "hit", "walk", 5},
        {10, "/2", 5, "hit", "walk", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + c.op);
        GameCenter::Existing()->CSH();
        StartRun();
        Frames(2);
        MyGame& p = *player();
        // Must come after CSH, which sets MyNumber from the saved curNumberLv.
        p.MyNumber = c.start;
        GameObject* gate = PutGate(c.op, 1.0f);
        // The Ref reads as empty once the gate is destroyed, when the raw pointer may no longer be
        // used.
        Ref<GameObject> gateRef(gate);
        ASSERT_TRUE(RunUntil([&] { return p.MyNumber != c.start; }, 2));
        EXPECT_EQ(p.MyNumber, c.value);
        EXPECT_STREQ(BodyState(), c.body);
        EXPECT_EQ(p.anima->GetCurrentStateInfo(0).name, c.model);
        EXPECT_EQ(p.piecesInFlight(), c.pieces);
        Frames(1);
        EXPECT_FALSE(gateRef.Get()) << "an applied gate is destroyed";
        EXPECT_EQ(State(), GameType::GameIng);
        EXPECT_FALSE(vibration->calls.empty());
    }
}

TEST_F(GateTest, PiecesOfAMinusGateSpreadAroundAndGoBack) {
    StartRun();
    Frames(2);
    MyGame& p = *player();
    p.MyNumber = 10;
    ChildMonsterPools& pools = ChildMonsterPools::Instance();
    const int idle = pools.PooledCount(ChildMonsterPools::RedKey);
    PutGate("-5", 1.0f);
    ASSERT_TRUE(RunUntil([&] { return p.piecesInFlight() == 5; }, 2));
    // The pieces are borrowed from the red pool, one pooled ball for each.
    EXPECT_EQ(pools.PooledCount(ChildMonsterPools::RedKey), idle - 5);
    std::vector<float> yaws;
    for (auto& c : pools.RedObj->children())
        if (c->activeSelf()) yaws.push_back(std::round(c->transform()->eulerAngles().y));
    std::sort(yaws.begin(), yaws.end());
    // Five pieces share the full circle: 360 / 5 = 72 degrees apart. Sorting removes the
    // dependence on child order, rounding the float error.
    EXPECT_EQ(yaws, (std::vector<float>{0, 72, 144, 216, 288}));
    RunFor(1.25);
    EXPECT_EQ(p.piecesInFlight(), 0);
    EXPECT_EQ(pools.PooledCount(ChildMonsterPools::RedKey), idle);
}

TEST_F(GateTest, TwoGatesWithinTheReArmTimeApplyOnlyTheFirst) {
    StartRun();
    Frames(2);
    MyGame& p = *player();
    p.MyNumber = 10;
    GameObject* first = PutGate("+5", 1.0f);
    GameObject* second = PutGate("x3", 1.3f);  // 0.3 units on: about 0.125 s later
    Ref<GameObject> a(first), b(second);
    RunFor(1.0);
    // Had both gates counted, the result would be (10 + 5) x 3 = 45.
    EXPECT_EQ(p.MyNumber, 15);
    EXPECT_FALSE(a.Get());
    ASSERT_TRUE(b.Get()) << "the second gate stays";
    EXPECT_TRUE(b->activeSelf());

    // Re-armed a little after 0.2 s of running.
    PutGate("x2", 1.0f);
    RunFor(1.0);
    EXPECT_EQ(p.MyNumber, 30);
}

TEST_F(GateTest, TheReArmClockRunsOnlyWhileRunning) {
    MyGame& p = *player();
    StartRun();
    // Disarms the player by hand, as if a gate had just been hit, with the clock at zero.
    p._isChuFa = false;
    p._jianGeTime = 0;
    Globals::Instance().SetCurGameType(GameType::GameReday);
    RunFor(1.0);
    EXPECT_FALSE(p._isChuFa);
    EXPECT_FLOAT_EQ(p._jianGeTime, 0);
    Globals::Instance().SetCurGameType(GameType::GameIng);
    Frames(12);  // 0.2 s: not yet more than 0.2
    EXPECT_FALSE(p._isChuFa);
    // The 13th frame brings the clock to about 0.217 s, past the limit, which arms the player and
    // clears the clock.
    Frames(1);
    EXPECT_TRUE(p._isChuFa);
    EXPECT_FLOAT_EQ(p._jianGeTime, 0);
}

TEST_F(GateTest, AGateThatUsesTheNumberUpEndsTheRun) {
    MsgLog msgs;
    msgs.Listen(MsgTypeEnum::GameFinish);
    ScopedLogCapture log;
    StartRun();
    Frames(2);
    MyGame& p = *player();
    p.MyNumber = 10;
    // A nonzero value, so that the 0 expected below proves the failed run cleared it.
    Globals::Instance().BossHaveHp = 7;
    PutGate("/0", 1.0f);
    ASSERT_TRUE(RunUntil([&] { return !msgs.entries.empty(); }, 2));
    EXPECT_EQ(msgs.entries[0].args, (std::vector<MsgArg>{0, 0}));
    EXPECT_EQ(State(), GameType::GameFaile);
    EXPECT_EQ(Globals::Instance().BossHaveHp, 0);
    EXPECT_TRUE(log->Contains("GameOver!!!"));
    EXPECT_TRUE(log->Contains("碰撞符合是 /   数值为 0"));
    float z = p.transform()->position().z;
    RunFor(0.5);
    EXPECT_FLOAT_EQ(p.transform()->position().z, z) << "the player stops";
}

}  // namespace
}  // namespace td::test
