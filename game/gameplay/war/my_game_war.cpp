// The boss war's steps on the player (MyGame): its formation, the progress of the fight that the
// war camera follows, and the result sequence (EndAnimator). They plug into MyGame's war seam
// (MyGame::WarSteps) when the war module is installed.
//
// A war that cannot be fought, because one side formed no figure (a number of 0 or 1, a missing
// figure template) or no boss answered StartBossWar, ends by the two numbers as soon as the
// player's figures are ready: the larger number wins at once, a tie is a loss.
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "game/frame/globals.h"
#include "game/gameplay/balls/ball.h"
#include "game/gameplay/balls/child_monster_pools.h"
#include "game/gameplay/player/my_game.h"
#include "game/gameplay/war/boss_war.h"
#include "game/gameplay/war/install.h"
#include "game/gameplay/war/war_rules.h"
#include "game/gameplay/war/zhen_xing_task.h"

namespace td {

namespace {

constexpr const char* kCameraWarState = "play";

std::function<bool()> CurrentLevel(MyGame& game) {
    Ref<MyGame> self(&game);
    uint64_t serial = game.levelSerial();
    return [self, serial] {
        MyGame* p = self.Get();
        return p && p->levelSerial() == serial;
    };
}

// The war camera stands at the fight's progress p.
void ShowProgress(MyGame& game, float p) {
    game._lastNumber = p;
    if (Animator* cam = game._cameraAnimator.Get()) {
        cam->Play(kCameraWarState, 0, p);
        cam->speed = 0;
    }
}

// The result sequence: after a pause the survivors jump (a win) or the boss keeps what it has
// left (a loss), then the game state and GameFinish.
Task EndAnimator(MyGame& game) {
    auto current = CurrentLevel(game);
    co_await Wait(WarResultPause);
    if (!current()) co_return;
    WarResult result = DecideWar(game.MyNumber, game.m_bossHp);
    Globals& hub = Globals::Instance();
    if (result.won) {
        // Only the survivors jump; the others are idle in the pool.
        for (auto& ref : game.m_blueList) {
            Ball* ball = ref.Get();
            if (ball && ball->IsLive && ball->gameObject()->activeInHierarchy())
                ball->StartCoroutine(ball->WinJump());
        }
        hub.BossHaveHp = 0;
        co_await Wait(WarStatePause);
        if (!current()) co_return;
        hub.SetCurGameType(GameType::GameWin);
        MsgMng::Dispatch(MsgTypeEnum::GameFinish, {1, result.reward});
    } else {
        MsgMng::Dispatch(MsgTypeEnum::GameOverResultEvent);
        hub.BossHaveHp = result.bossHaveHp;
        co_await Wait(WarStatePause);
        if (!current()) co_return;
        hub.SetCurGameType(GameType::GameFaile);
        co_await Wait(WarLostFinishPause);
        if (!current()) co_return;
        MsgMng::Dispatch(MsgTypeEnum::GameFinish, {2, 0});
    }
}

void EndByNumbers(MyGame& game) {
    WarProgress w = TrackWarProgress(game.MyNumber, game.m_bossHp, 0, 0);
    game._numberV = 0;
    game._maxNumberV = w.total;
    Log("boss war: " + std::to_string(game.MyNumber) + " against " + std::to_string(game.m_bossHp) +
        " cannot be fought; the numbers decide");
    ShowProgress(game, 1.f);
    game.StartCoroutine(EndAnimator(game));
}

Task PlayerFormation(MyGame& game, bool isMy) {
    auto current = CurrentLevel(game);
    BossWar& war = BossWar::Instance();
    if (!war.SideOf(false).started) {
        LogError("boss war: no boss answered StartBossWar; the player's number wins it");
        game.m_bossHp = 0;
    }
    ZhenXingSide side = PlayerZhenXing;
    if (!isMy) side.key = ChildMonsterPools::RedKey;
    co_await RunZhenXing(side, game.MyNumber, game.m_blueList, current);
    if (!current()) co_return;
    // The boss's side may still be forming (a larger count takes more rings).
    while (BossWar::Instance().SideOf(false).started && !BossWar::Instance().SideOf(false).ready) {
        co_await NextFrame();
        if (!current()) co_return;
    }
    const BossWar& now = BossWar::Instance();
    if (now.SideOf(true).formed == 0 || now.SideOf(false).formed == 0) EndByNumbers(game);
}

void CreateBallZhenXingStep(MyGame& game, bool isMy) {
    game.StartCoroutine(PlayerFormation(game, isMy));
}

void SetVsNumberEvetStep(MyGame& game, int blue, int red) {
    WarProgress w = TrackWarProgress(game.MyNumber, game.m_bossHp, blue, red);
    game._numberV = w.remaining;
    game._maxNumberV = w.total;
    if (w.p <= game._lastNumber) return;  // the camera never moves back
    ShowProgress(game, w.p);
    if (w.p >= 1.f) game.StartCoroutine(EndAnimator(game));
}

}  // namespace

void AddPlayerWarSteps() {
    MyGame::WarStepTable& steps = MyGame::WarSteps();
    steps.createBallZhenXing = &CreateBallZhenXingStep;
    steps.setVsNumberEvet = &SetVsNumberEvetStep;
}

}  // namespace td
