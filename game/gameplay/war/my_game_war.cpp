// The boss war's steps on the player (MyGame): its formation, the progress of the fight that the
// war camera follows, and the result sequence (EndAnimator). They plug into MyGame's war seam
// (MyGame::WarSteps) when the war module is installed.
//
// A war that cannot be fought, because one side formed no figure (a number of 0 or 1, a missing
// figure template) or no boss answered StartBossWar, ends by the two numbers as soon as the
// player's figures are ready: the larger number wins at once, a tie is a loss.
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "game/frame/globals.h"
#include "game/gameplay/balls/ball.h"
#include "game/gameplay/balls/child_monster_pools.h"
#include "game/gameplay/effects/effect_manager.h"
#include "game/gameplay/effects/run_feedback.h"
#include "game/gameplay/player/my_game.h"
#include "game/gameplay/war/boss_war.h"
#include "game/gameplay/war/install.h"
#include "game/gameplay/war/war_camera.h"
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

// The last meeting is seen slowly: the effects and the figures' own motion run at a quarter of
// their pace for a moment while the camera leans in (the fight itself is over by then, so
// nothing that decides the war is slowed).
constexpr float kSlowMotionSeconds = 0.6f;
constexpr float kSlowMotionPace = 0.25f;

void SetPace(GameObject* root, float pace) {
    if (!root) return;
    for (Animator* a : root->GetComponentsInChildren<Animator>()) a->speed = pace;
}

void SlowTheStage(float pace) {
    ChildMonsterPools& pools = ChildMonsterPools::Instance();
    SetPace(pools.BlueObj.Get(), pace);
    SetPace(pools.RedObj.Get(), pace);
    if (EffectManager* fx = Globals::Instance().effectMng()) SetPace(fx->effectPoolRoot(), pace);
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
        WarFrameBox survivors;
        std::vector<Transform*> standing;
        for (auto& ref : game.m_blueList) {
            Ball* ball = ref.Get();
            if (ball && ball->IsLive && ball->gameObject()->activeInHierarchy()) {
                ball->StartCoroutine(ball->WinJump());
                standing.push_back(ball->transform());
            }
        }
        SpreadSurvivors(standing);
        for (Transform* t : standing) survivors.Add(t->position(), 0, 0);
        // Confetti over the survivors and a burst of coins, more for a bigger win.
        glm::vec3 at = survivors.empty ? game.transform()->position()
                                       : glm::vec3((survivors.min.x + survivors.max.x) * 0.5f, 0,
                                                   (survivors.min.z + survivors.max.z) * 0.5f);
        float spread = survivors.empty ? 1.f : std::max(1.f, 0.5f * (survivors.max.x - survivors.min.x));
        game.feedback().Celebrate(at, spread, std::clamp(result.reward / 4, 8, 40));
        game.BFYX("win");
        game.BFYX("coin");
        hub.BossHaveHp = 0;
        co_await Wait(WarStatePause);
        if (!current()) co_return;
        hub.SetCurGameType(GameType::GameWin);
        MsgMng::Dispatch(MsgTypeEnum::GameFinish, {1, result.reward});
    } else {
        game.BFYX("fail");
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
    // A pop for the meetings, not more often than the ear can tell them apart.
    double now = Time::timeAsDouble();
    if (game.m_lastPop < 0 || now - game.m_lastPop >= 0.07) {
        game.m_lastPop = now;
        game.BFYX("pop");
    }
    WarProgress w = TrackWarProgress(game.MyNumber, game.m_bossHp, blue, red);
    game._numberV = w.remaining;
    game._maxNumberV = w.total;
    if (w.p <= game._lastNumber) return;  // the camera never moves back
    ShowProgress(game, w.p);
    if (w.p >= 1.f) {
        game.m_slowUntil = Time::timeAsDouble() + kSlowMotionSeconds;
        SlowTheStage(kSlowMotionPace);
        game.StartCoroutine(EndAnimator(game));
    }
}

// A figure at full size: a little wider than its body and as tall as its head's top.
constexpr float kFigureRadius = 0.16f;
constexpr float kFigureHeight = 0.45f;
// The war camera keeps 12% of the half screen free on every side and never comes closer than
// this to the middle of the fight.
constexpr float kWarMargin = 0.12f;
constexpr float kWarNearest = 2.5f;
// With the game's screen up, its run HUD covers the top of the screen (the level label and the
// road's progress bar) and the versus panel with the banner under it the bottom: the crowds are
// framed between them, and the versus panel tells the live counts.
constexpr float kHudTop = 0.27f;
constexpr float kHudBottom = 0.22f;

// Adds a side's live figures to the box; returns how many there are.
int AddSide(WarFrameBox& box, GameObject* parent) {
    if (!parent || !parent->activeInHierarchy()) return 0;
    int n = 0;
    for (auto& child : parent->children()) {
        if (!child->activeSelf()) continue;
        Transform* t = child->transform();
        float scale = t->lossyScale().x;
        box.Add(t->position(), kFigureRadius * scale, kFigureHeight * scale);
        ++n;
    }
    return n;
}

const glm::vec4 kBlueCount{0.35f, 0.68f, 1.f, 1};
const glm::vec4 kRedCount{1.f, 0.32f, 0.3f, 1};

// The live count of a side, standing over its crowd and as large on screen however far the camera.
float CountSize(float distance) {
    return std::clamp(distance * 0.065f, 0.25f, 30.f);
}

glm::vec3 CountPlace(const WarFrameBox& side, float size, bool nearEdge) {
    float z = nearEdge ? side.min.z - size * 0.4f : side.max.z + size * 0.4f;
    return {(side.min.x + side.max.x) * 0.5f, side.max.y + size * 0.7f, z};
}

// The player's count stands at its crowd's near edge, the boss's at its far edge, so neither
// covers the line where the two crowds meet.
void ShowCount(MyGame& game, int slot, const WarFrameBox& side, int count, const glm::vec4& color,
               float distance, bool nearEdge) {
    if (side.empty || count == 0) {
        game.feedback().HideLabel(slot);  // a side that is gone has nothing to count
        return;
    }
    float size = CountSize(distance);
    game.feedback().ShowLabel(slot, std::to_string(count), color, CountPlace(side, size, nearEdge), size);
}

void FrameWarStep(MyGame& game, float dt) {
    Transform* cam = game._Camera.Get();
    if (!cam) return;
    Camera* eye = cam->gameObject()->GetComponentInChildren<Camera>();
    if (!eye || eye->orthographic) return;
    WarFrameBox blue, red;
    ChildMonsterPools& pools = ChildMonsterPools::Instance();
    int blueCount = AddSide(blue, pools.BlueObj.Get());
    int redCount = AddSide(red, pools.RedObj.Get());
    WarFrameBox box = blue;
    if (!red.empty) {
        box.Add(red.min, 0, 0);
        box.Add(red.max, 0, 0);
    }
    if (box.empty) return;  // nothing formed yet: the camera stays at the finish pose
    glm::quat rot = cam->rotation();
    glm::vec3 forward = rot * glm::vec3(0, 0, 1);
    glm::vec3 eyeOffset = eye->transform() == cam ? glm::vec3(0) : eye->transform()->localPosition();
    const bool screenUp = Globals::Instance().gameview() != nullptr;
    const float freeTop = screenUp ? kHudTop : 0.f, freeBottom = screenUp ? kHudBottom : 0.f;
    WarShot want = FrameWarBox(box, rot, eyeOffset, eye->fieldOfView, eye->aspect(), kWarMargin, kWarNearest,
                               freeTop, freeBottom);
    // The counts over the crowds are part of the picture too: frame them with the figures (their
    // size follows the distance, so once more with the counts at the size that distance gives).
    if (!screenUp) {
        float size = CountSize(want.distance);
        WarFrameBox withCounts = box;
        for (const WarFrameBox* side : {&blue, &red}) {
            if (side->empty) continue;
            bool nearEdge = side == &blue;
            glm::vec3 at = CountPlace(*side, size, nearEdge);
            float half = size * 0.5f * float(std::to_string(side == &blue ? blueCount : redCount).size());
            withCounts.Add(at + glm::vec3(-half, -size * 0.5f, 0), 0, 0);
            withCounts.Add(at + glm::vec3(half, size * 0.5f, 0), 0, 0);
        }
        want = FrameWarBox(withCounts, rot, eyeOffset, eye->fieldOfView, eye->aspect(), kWarMargin, kWarNearest);
    }
    if (!game.m_warShotSet) {
        // Start from where the finish move left the camera: the ground point it looks at.
        game.m_warShotSet = true;
        glm::vec3 at = cam->position();
        if (forward.y < -0.05f) {
            float d = -at.y / forward.y;
            game.m_warCentre = at + forward * d;
            game.m_warDistance = d;
        } else {
            game.m_warCentre = want.centre;
            game.m_warDistance = want.distance;
        }
    }
    // Widening is quick, so the crowds are never cut off for long; closing in is calm.
    float widen = want.distance > game.m_warDistance ? 6.f : 1.5f;
    float kd = 1.f - std::exp(-widen * dt);
    float kc = 1.f - std::exp(-3.f * dt);
    game.m_warDistance += (want.distance - game.m_warDistance) * kd;
    game.m_warCentre += (want.centre - game.m_warCentre) * kc;
    float distance = game.m_warDistance;
    // The slow moment of the last meeting: the camera leans in a little, then eases back.
    double now = Time::timeAsDouble();
    if (game.m_slowUntil > 0) {
        if (now < game.m_slowUntil) {
            float t = float((game.m_slowUntil - now) / kSlowMotionSeconds);
            distance *= 1.f - 0.12f * std::sin(t * 3.14159265f);
        } else {
            game.m_slowUntil = 0;
            SlowTheStage(1.f);
        }
    }
    cam->SetPosition(game.m_warCentre - forward * distance);
    // Who is winning, over each crowd (the versus panel says it when the screen is up).
    if (screenUp) {
        game.feedback().HideLabel(0);
        game.feedback().HideLabel(1);
        return;
    }
    float labelDistance = std::max(distance, 1.f);
    ShowCount(game, 0, blue, blueCount, kBlueCount, labelDistance, true);
    ShowCount(game, 1, red, redCount, kRedCount, labelDistance, false);
}

}  // namespace

void AddPlayerWarSteps() {
    MyGame::WarStepTable& steps = MyGame::WarSteps();
    steps.createBallZhenXing = &CreateBallZhenXingStep;
    steps.setVsNumberEvet = &SetVsNumberEvetStep;
    steps.frameWar = &FrameWarStep;
    steps.resetStage = [](MyGame& game) {
        if (game.m_slowUntil > 0) SlowTheStage(1.f);
    };
}

}  // namespace td
