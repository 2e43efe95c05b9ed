// Road benchmarks: building the largest packaged road with GameRoad.CJGQ from a cached template
// (goal: under 3 ms), and importing a road file into a template (done once per road and process).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/assets/asset_database.h"
#include "engine/core/gameobject.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "game/data/asset_path_util.h"
#include "game/frame/app_const.h"
#include "game/frame/globals.h"
#include "game/frame/main.h"
#include "game/frame/manager_base.h"
#include "game/gameplay/road/all_road.h"
#include "game/gameplay/road/game_road.h"
#include "game/gameplay/road/road_builder.h"

namespace td {
namespace {

int CountObjects(const GameObject* go) {
    int n = 1;
    for (auto& c : go->children()) n += CountObjects(c.get());
    return n;
}

struct RoadHub {
    ScopedManagerFactory ui{AppConst::UIManager, {}};
    ScopedManagerFactory audio{AppConst::AudioManager, {}};
    ScopedManagerFactory config{AppConst::ConfigManager, {}};
    RoadHub() {
        Globals::ResetForTests();
        Time::Reset();
        AssetDatabase::ClearOverlays();
        AssetDatabase::SetRoot(TD_SOURCE_ASSET_ROOT);
        RoadBuilder::ClearElementCache();
    }
    ~RoadHub() {
        Globals::ResetForTests();
        RoadBuilder::ClearElementCache();
    }
};

void BM_BuildLargestRoad(benchmark::State& state) {
    RoadHub hub;
    {
        World world;
        GameObject::Create("Main")->AddComponent<Main>();
        GameObject* container = GameObject::Create("AllRoad");
        container->transform()->SetPosition(AllRoad::kContainerPosition);
        AllRoad* all = container->AddComponent<AllRoad>();
        // The road with the most objects; every template loaded once into the asset cache.
        int largest = 1, most = 0;
        for (int n = 1; n <= 60; ++n)
            if (auto tmpl = all->RoadTemplate(n))
                if (int count = CountObjects(tmpl->root()); count > most) most = count, largest = n;
        for (auto _ : state) {
            benchmark::DoNotOptimize(GameRoad::Instance()->CJGQ(largest));
            state.PauseTiming();
            world.Tick(1.0f / 60.0f);  // the old road goes at the end of the frame
            state.ResumeTiming();
        }
        state.counters["road"] = largest;
        state.counters["objects"] = most;
    }
}
BENCHMARK(BM_BuildLargestRoad)->Unit(benchmark::kMicrosecond);

void BM_ImportRoad(benchmark::State& state) {
    RoadHub hub;
    World world;
    std::string text;
    AssetDatabase::ReadFile(std::string(TD_SOURCE_ASSET_ROOT) + "/Bundles/Prefab/Road_60.road", text);
    RoadBuilder::Import(text, "Road_60");  // element templates cached, as after the first road
    for (auto _ : state) benchmark::DoNotOptimize(RoadBuilder::Import(text, "Road_60"));
}
BENCHMARK(BM_ImportRoad)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace td
