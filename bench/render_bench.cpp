// Rendering benchmarks: a boss-war frame of 600 figures (blue and red, with blob shadows) on a
// road, drawn offscreen. Goal: under 50 draw calls a frame; the "draw_calls" counter records
// what a frame costs. The CPU half (building and batching the frame) is measured on its own.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/app/window_backend.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_frame.h"
#include "engine/render/render_system.h"

namespace td {
namespace {

// The finish of a level: the road with its side rails, the number, and both formations.
void BuildBattleScene() {
    auto* cam = GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>();
    cam->transform()->SetPositionAndRotation({0, 7, -9}, EulerToQuat({32, 0, 0}));
    GameObject::Create("Light")->AddComponent<Light>()->transform()->SetEulerAngles({50, -30, 0});
    auto add = [](const std::string& name, glm::vec3 pos, glm::vec3 scale, const std::string& mesh,
                  glm::vec4 color) {
        auto* go = GameObject::Create(name);
        go->transform()->SetPosition(pos);
        go->transform()->SetLocalScale(scale);
        auto* r = go->AddComponent<MeshRenderer>();
        r->mesh = mesh;
        r->color = color;
        return r;
    };
    for (int i = 0; i < 10; ++i) {
        float z = float(i) * 8;
        add("Road", {0, -0.1f, z}, {8, 0.2f, 8}, "builtin:box", {0.85f, 0.85f, 0.9f, 1});
        add("RailL", {-4.2f, 0.2f, z}, {0.3f, 0.4f, 8}, "builtin:roundedbox", {1, 0.6f, 0.2f, 1});
        add("RailR", {4.2f, 0.2f, z}, {0.3f, 0.4f, 8}, "builtin:roundedbox", {1, 0.6f, 0.2f, 1});
    }
    add("Digit", {-0.5f, 0.75f, 0}, glm::vec3(1.5f), "builtin:digit:4", {1, 0.8f, 0.1f, 1})->castShadow =
        true;
    add("Digit", {0.5f, 0.75f, 0}, glm::vec3(1.5f), "builtin:digit:2", {1, 0.8f, 0.1f, 1})->castShadow = true;
    for (int i = 0; i < 600; ++i) {
        bool blue = i < 300;
        int k = blue ? i : i - 300;
        glm::vec3 p(float(k % 20) * 0.35f - 3.3f, 0.25f, (blue ? 8.f : 16.f) + float(k / 20) * 0.35f);
        add(blue ? "buleBall" : "redBall", p, glm::vec3(0.3f), "builtin:sphere",
            blue ? glm::vec4(0.2f, 0.4f, 1, 1) : glm::vec4(1, 0.25f, 0.2f, 1))
            ->castShadow = true;
    }
}

void BM_RenderBattleFrameOffscreen(benchmark::State& state) {
    WindowBackend backend;
    std::string error;
    if (!backend.OpenOffscreen(750, 1334, &error)) {
        state.SkipWithError(("no offscreen GL context: " + error).c_str());
        return;
    }
    {
        World world;
        backend.AttachWorld(world);
        BuildBattleScene();
        // Drawn every time, as a frame in which something moves.
        world.GetSystem<RenderSystem>()->SetKeepFrozenFrames(false);
        world.Tick(1.f / 60);  // uploads the meshes once
        for (auto _ : state) {
            world.Tick(1.f / 60);
            backend.Present();
        }
        const RenderStats& s = world.GetSystem<RenderSystem>()->lastStats();
        state.counters["draw_calls"] = double(s.drawCalls);
        state.counters["instances"] = double(s.instances);
        state.counters["triangles"] = double(s.triangles);
    }
    backend.Close();
}
BENCHMARK(BM_RenderBattleFrameOffscreen)->Unit(benchmark::kMillisecond);

// The same frame frozen (a result on screen, nothing moving): it is built and compared, not drawn.
void BM_RenderFrozenFrameOffscreen(benchmark::State& state) {
    WindowBackend backend;
    std::string error;
    if (!backend.OpenOffscreen(750, 1334, &error)) {
        state.SkipWithError(("no offscreen GL context: " + error).c_str());
        return;
    }
    {
        World world;
        backend.AttachWorld(world);
        BuildBattleScene();
        world.Tick(1.f / 60);
        for (auto _ : state) {
            world.Tick(1.f / 60);
            backend.Present();
        }
        state.counters["kept"] = double(world.GetSystem<RenderSystem>()->framesKept());
    }
    backend.Close();
}
BENCHMARK(BM_RenderFrozenFrameOffscreen)->Unit(benchmark::kMillisecond);

void BM_BuildBattleFrame(benchmark::State& state) {
    World world;
    BuildBattleScene();
    size_t batches = 0;
    for (auto _ : state) {
        RenderFrame f = BuildRenderFrame(world, nullptr, 750.f / 1334.f);
        batches = f.batches.size();
        benchmark::DoNotOptimize(f.instances.data());
    }
    state.counters["batches"] = double(batches);
}
BENCHMARK(BM_BuildBattleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace td
