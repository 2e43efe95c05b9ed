// Audio benchmarks. Target: playing an effect whose clip is already in the audio manager's
// cache (PlayEF by name) takes under 50 us, on SDL_mixer with the dummy driver.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/assets/asset_database.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/gameobject.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/audio/audio_manager.h"

namespace td {
namespace {

struct AudioBenchScene {
    AudioBenchScene() {
        Time::Reset();
        AssetDatabase::SetRoot(TD_SOURCE_ASSET_ROOT);
        AudioMixer::Open({"dummy"});
        AudioManager::ResetCacheForTests();
        manager = std::make_unique<AudioManager>(GameObject::Create("AudioHost"));
        manager->Init();
    }
    ~AudioBenchScene() {
        manager.reset();
        AudioManager::ResetCacheForTests();
        world.reset();
        AudioMixer::Shutdown();
        Time::Reset();
    }
    std::unique_ptr<World> world = std::make_unique<World>();
    std::unique_ptr<AudioManager> manager;
};

// One effect per (simulated) frame: the clock moves on a second so the 0.09 s "button" has
// ended and a channel is free, as in play.
void BM_PlayEffectCached(benchmark::State& state) {
    AudioBenchScene scene;
    AudioManager& m = *scene.manager;
    if (!m.GetAudioClip("button")) {
        state.SkipWithError("Sound/button is missing");
        return;
    }
    for (auto _ : state) {
        Time::BeginFrame(1.0f, 1.0f);
        m.PlayEF("button");
    }
    benchmark::DoNotOptimize(m.efSource(0)->isPlaying());
}
BENCHMARK(BM_PlayEffectCached)->Unit(benchmark::kMicrosecond);

// The worst case of one frame: ten effects asked for at once, three play and seven are dropped.
void BM_PlayEffectBurst(benchmark::State& state) {
    AudioBenchScene scene;
    AudioManager& m = *scene.manager;
    const char* names[] = {"button", "boom", "win", "shot", "axe", "bee", "gas", "wind", "wolf", "spring"};
    for (const char* n : names) m.GetAudioClip(n);
    for (auto _ : state) {
        Time::BeginFrame(5.0f, 5.0f);
        for (const char* n : names) m.PlayEF(n);
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_PlayEffectBurst)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace td
