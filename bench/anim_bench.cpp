// Animation step for a crowded battle: 600 objects, each with an Animator playing a looping
// state (position, rotation and scale keys on a child, one event per pass), and 600 running
// tweens (a move and a spin), advanced as frame step 6 does at 60 frames per second.
// Goal: animators and tweens together under 0.2 ms per frame.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/anim/tween.h"
#include "engine/core/world.h"

namespace {

using namespace td;

constexpr int kObjects = 600;
constexpr float kFrame = 1 / 60.f;

class StepCounter : public Component {
  public:
    int steps = 0;
    bool InvokeEventMethod(const std::string& m, const EventArg&) override {
        if (m != "Step") return false;
        ++steps;
        return true;
    }
};

std::shared_ptr<const AnimatorController> BenchController() {
    return AnimatorController::FromJson(Json::parse(R"({
        "states": [{"name": "walk", "length": 0.8, "loop": true,
          "tracks": [
            {"path": "Body", "property": "position",
             "keys": [{"t": 0, "value": [0, 0, 0]}, {"t": 0.5, "value": [0, 0.2, 0]}, {"t": 1, "value": [0, 0, 0]}]},
            {"path": "Body", "property": "rotation",
             "keys": [{"t": 0, "value": [0, -10, 0]}, {"t": 0.5, "value": [0, 10, 0]}, {"t": 1, "value": [0, -10, 0]}]},
            {"path": "Body", "property": "scale", "interpolation": "step",
             "keys": [{"t": 0, "value": [1, 1, 1]}, {"t": 0.5, "value": [1, 0.9, 1]}]}],
          "events": [{"t": 0.5, "method": "Step"}]}]})"),
                                        "bench");
}

struct Crowd {
    World world;
    std::vector<GameObject*> balls;
    explicit Crowd(bool animators, bool tweens) {
        auto ctrl = BenchController();
        for (int i = 0; i < kObjects; ++i) {
            GameObject* ball = world.CreateObject("Ball");
            world.CreateObject("Body", ball->transform());
            if (animators) {
                ball->AddComponent<StepCounter>();
                auto* a = ball->AddComponent<Animator>();
                a->SetController(ctrl);
                a->Play("walk", 0, float(i % 10) / 10);  // out of step, as a crowd is
            }
            if (tweens) {
                Tween::Move(ball->transform(), {float(i % 30), 0, float(i / 30)}, 3)
                    .SetLoops(-1, LoopType::Yoyo);
                Tween::RotateLocal(ball->transform(), {0, 360, 0}, 2, RotateMode::FastBeyond360)
                    .SetEase(Ease::Linear)
                    .SetLoops(-1);
            }
            balls.push_back(ball);
        }
    }
};

void BM_AnimatorsStep600(benchmark::State& state) {
    Crowd crowd(true, false);
    auto& sys = AnimatorSystem::Of(crowd.world);
    for (auto _ : state) sys.Animate(kFrame);
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_AnimatorsStep600);

void BM_TweensStep600(benchmark::State& state) {
    Crowd crowd(false, true);
    auto& sys = TweenSystem::Of(crowd.world);
    for (auto _ : state) sys.Step(kFrame);
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_TweensStep600);

// The goal's figure: one frame's step 6 with both.
void BM_AnimationFrame600(benchmark::State& state) {
    Crowd crowd(true, true);
    auto& tweens = TweenSystem::Of(crowd.world);
    auto& animators = AnimatorSystem::Of(crowd.world);
    for (auto _ : state) {
        tweens.Animate(kFrame);
        animators.Animate(kFrame);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_AnimationFrame600)->Unit(benchmark::kMicrosecond);

}  // namespace
