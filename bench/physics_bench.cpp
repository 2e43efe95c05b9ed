// Physics: one physics step of 600 small dynamic boxes sliding on a ground slab (goal: under
// 0.6 ms), as upright figures (rotation about X and Z frozen, like the battle's) and as free
// boxes; and whole frames of the battle: 300 blue and 280 red figures walked toward each other by
// hand every frame, each meeting reported and the pair sent back to the rear of its side so that
// contacts keep coming.
#include <benchmark/benchmark.h>

#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

td::GameObject* Slab(td::World& world, const glm::vec3& size) {
    td::GameObject* ground = world.CreateObject("Ground");
    ground->transform()->SetPosition({0, -size.y / 2, 0});
    ground->AddComponent<td::BoxCollider>()->size = size;
    return ground;
}

void BM_PhysicsStep600SlidingBoxes(benchmark::State& state) {
    bool upright = state.range(0) != 0;
    td::World world;
    Slab(world, {60, 1, 60});
    std::vector<td::Rigidbody*> bodies;
    // Created where they rest, in a 30 x 20 grid half a unit apart.
    for (int i = 0; i < 600; ++i) {
        td::GameObject* go = world.CreateObject("Box");
        go->transform()->SetPosition({float(i % 30) * 0.5f - 7.5f, 0.125f, float(i / 30) * 0.5f - 5});
        auto* rb = go->AddComponent<td::Rigidbody>();
        if (upright)
            rb->constraints =
                td::RigidbodyConstraints::FreezeRotationX | td::RigidbodyConstraints::FreezeRotationZ;
        go->AddComponent<td::BoxCollider>()->size = {0.25f, 0.25f, 0.25f};
        bodies.push_back(rb);
    }
    auto& physics = td::PhysicsSystem::Current();
    int frame = 0;
    auto push = [&] {
        // All slide the same way, turning slowly, so they keep moving and never fall asleep.
        float a = float(frame++) * 0.01f;
        for (auto* rb : bodies) rb->SetVelocity({std::cos(a), rb->velocity().y, std::sin(a)});
    };
    for (int i = 0; i < 30; ++i) {
        push();
        physics.Physics(kDt);
    }
    for (auto _ : state) {
        state.PauseTiming();
        push();
        state.ResumeTiming();
        physics.Physics(kDt);
    }
}
BENCHMARK(BM_PhysicsStep600SlidingBoxes)->ArgName("upright")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// A battle figure: walks toward the other side; meeting an enemy sends both back to the rear.
class Walker : public td::Component {
    TD_COMPONENT(Walker, td::Component)
  public:
    float direction = 1;
    glm::vec3 home{0};
    int* meetings = nullptr;
    void Update() override { transform()->Translate({direction * 1.0f * kDt, 0, 0}, td::Space::World); }
    void OnCollisionEnter(const td::Collision& c) override {
        auto* enemy = c.gameObject->GetComponent<Walker>();
        if (!enemy || enemy->direction == direction) return;
        ++*meetings;
        transform()->SetPosition(home);
        enemy->transform()->SetPosition(enemy->home);
    }
};

void BM_PhysicsBattleFrame300v280(benchmark::State& state) {
    td::World world;
    Slab(world, {60, 1, 60});
    int meetings = 0;
    auto side = [&](int count, float direction, int layer) {
        td::GameObject* parent = world.CreateObject(direction > 0 ? "Blue" : "Red");
        for (int i = 0; i < count; ++i) {
            td::GameObject* go = world.CreateObject("Figure", parent->transform());
            go->SetLayer(layer);
            // Rows 0.3 apart across the road, staggered lines 0.4 apart along it, 1 unit from the middle.
            glm::vec3 at{-direction * (1 + float(i / 20) * 0.4f), 0.1f, float(i % 20) * 0.3f - 3};
            go->transform()->SetPosition(at);
            auto* walker = go->AddComponent<Walker>();
            walker->direction = direction;
            walker->home = at - glm::vec3(direction * 6, 0, 0);
            walker->meetings = &meetings;
            go->AddComponent<td::Rigidbody>()->constraints =
                td::RigidbodyConstraints::FreezeRotationX | td::RigidbodyConstraints::FreezeRotationZ;
            go->AddComponent<td::BoxCollider>()->size = {0.05f, 0.2f, 0.05f};
        }
    };
    side(300, 1, 8);
    side(280, -1, 9);
    for (int i = 0; i < 120; ++i) world.Tick(kDt);
    int before = meetings;
    for (auto _ : state) world.Tick(kDt);
    state.counters["meetings/frame"] = benchmark::Counter(
        double(meetings - before) / double(state.iterations()), benchmark::Counter::kDefaults);
}
BENCHMARK(BM_PhysicsBattleFrame300v280)->Unit(benchmark::kMillisecond);

}  // namespace
