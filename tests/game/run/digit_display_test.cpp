// The player's digit display: which digit models show for a value, the body's growth, and the
// digit-count state played when a running number changes its number of digits.
#include "run_fixture.h"

namespace td::test {
namespace {

// The active digit models, as "set:position:digit" ("ge::7", "shi:0:5").
std::vector<std::string> Shown(MyGame& p) {
    std::vector<std::string> out;
    for (size_t i = 0; i < p.geList.size(); ++i)
        if (p.geList[i]->activeSelf()) out.push_back("ge::" + std::to_string(i));
    for (auto& [k, list] : p.m_shiObjList)
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]->activeSelf()) out.push_back("shi:" + std::to_string(k) + ":" + std::to_string(i));
    for (auto& [k, list] : p.m_baiObjList)
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]->activeSelf()) out.push_back("bai:" + std::to_string(k) + ":" + std::to_string(i));
    return out;
}

using DigitDisplayTest = RunTest;

TEST_F(DigitDisplayTest, TheRigsOfTheSceneAreCollectedOnesFirst) {
    MyGame& p = *player();
    ASSERT_EQ(p.geList.size(), 10u);
    ASSERT_EQ(p.m_shiObjList.size(), 2u);
    ASSERT_EQ(p.m_baiObjList.size(), 3u);
    EXPECT_EQ(p.m_reshRendererList.size(), 60u) << "every digit model's renderer, for the skins";
    // The ones position stands right of the tens (+x is to the right of the camera's view).
    EXPECT_GT(p.m_shiObjList[0][0]->transform()->position().x,
              p.m_shiObjList[1][0]->transform()->position().x);
}

TEST_F(DigitDisplayTest, ValuesShowOnTheirRigAndTheBodyGrows) {
    MyGame& p = *player();
    struct Case {
        int value;
        std::vector<std::string> shown;
        int stored;
    };
    const Case cases[] = {
        {7, {"ge::7"}, 7},
        {0, {"ge::0"}, 0},
        {45, {"shi:0:5", "shi:1:4"}, 45},
        {10, {"shi:0:0", "shi:1:1"}, 10},
        {130, {"bai:0:0", "bai:1:3", "bai:2:1"}, 130},
        {999, {"bai:0:9", "bai:1:9", "bai:2:9"}, 999},
        {1234, {"bai:0:9", "bai:1:9", "bai:2:9"}, 1234},  // four digits keep the last display
        {-3, {"ge::0"}, 0},
    };
    for (const Case& c : cases) {
        p.SetMyNumberShow(c.value);
        EXPECT_EQ(Shown(p), c.shown) << c.value;
        EXPECT_EQ(p.MyNumber, c.stored) << c.value;
        EXPECT_FLOAT_EQ(p.Numbody->transform()->localScale().x, c.stored * 0.0003f + 0.08f) << c.value;
    }
}

TEST_F(DigitDisplayTest, ADigitCountChangePlaysItsStateOnlyWhileRunning) {
    MyGame& p = *player();
    Animator* body = p.m_numberBodyAnimator.Get();
    ASSERT_NE(body, nullptr);
    struct Case {
        int from, to;
        const char* played;  // "" = nothing
    };
    const Case cases[] = {{9, 10, "shi"}, {10, 25, ""},  {99, 100, "bai"},
                          {100, 5, "ge"}, {5, 1234, ""}, {3, -2, ""}};
    StartRun();
    for (const Case& c : cases) {
        p.MyNumber = c.from;
        body->Play("idle", 0, 0);
        p.SetMyNumberShow(c.to);
        EXPECT_EQ(std::string(BodyState()), std::string(*c.played ? c.played : "idle"))
            << c.from << " -> " << c.to;
    }
    Globals::Instance().SetCurGameType(GameType::GameReday);
    p.MyNumber = 9;
    body->Play("idle", 0, 0);
    p.SetMyNumberShow(10);
    EXPECT_STREQ(BodyState(), "idle") << "not running: no state";
}

TEST_F(DigitDisplayTest, TheResetShowsTheStartingNumberAndTheRelayRefreshesTheDigits) {
    MyGame& p = *player();
    User::Instance()->Data().curNumberLv = 14;
    GameCenter::Existing()->CSH();
    EXPECT_EQ(p.MyNumber, 14);
    EXPECT_EQ(Shown(p), (std::vector<std::string>{"shi:0:4", "shi:1:1"}));
    EXPECT_EQ(State(), GameType::GameReday);

    // An upgrade of the starting number on the home screen is taken over...
    User::Instance()->Data().curNumberLv = 15;
    MsgMng::Dispatch(MsgTypeEnum::PlayNumberTiaoShiAnimator, {1});
    EXPECT_EQ(Shown(p), (std::vector<std::string>{"shi:0:5", "shi:1:1"}));
    // ...a plain refresh is not.
    User::Instance()->Data().curNumberLv = 16;
    MsgMng::Dispatch(MsgTypeEnum::PlayNumberTiaoShiAnimator, {0});
    EXPECT_EQ(p.MyNumber, 15);

    // The number body's "get" pop ends in an event that the relay turns into PlayNumberAnimator:
    // the digits follow a number that was changed without the display.
    StartRun();
    p.MyNumber = 120;
    p.m_numberBodyAnimator->Play("get");
    RunFor(0.4);
    EXPECT_EQ(Shown(p), (std::vector<std::string>{"bai:0:0", "bai:1:2", "bai:2:1"}));
    EXPECT_STREQ(BodyState(), "bai") << "the refresh plays the digit-count state";
}

}  // namespace
}  // namespace td::test
