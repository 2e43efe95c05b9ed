// Application-frame benchmarks: one idle frame of the game scene with the hub, the bus and the
// timers running (goal: under 20 us), and message delivery to one handler (goal: 10 million a
// second or more).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/gameobject.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/frame/app_const.h"
#include "game/frame/globals.h"
#include "game/frame/main.h"
#include "game/frame/manager_base.h"
#include "game/frame/msg_mng.h"
#include "game/frame/timer_manager.h"

namespace td {
namespace {

class BenchListener : public Component {
    TD_COMPONENT(BenchListener, Component)
  public:
    void OnMsg(Msg& msg) { sum += std::get<int>((*msg.Args)[0]); }
    void OnTimer(MyTimer&) { ++fired; }
    int64_t sum = 0;
    int64_t fired = 0;
};

// The frame's own services only: the other managers have their own benchmarks.
struct FrameOnly {
    ScopedManagerFactory ui{AppConst::UIManager, {}};
    ScopedManagerFactory audio{AppConst::AudioManager, {}};
    ScopedManagerFactory assets{AppConst::AssetsManager, {}};
    ScopedManagerFactory config{AppConst::ConfigManager, {}};
    ScopedFrameServiceFactory effects{Globals::EffectManagerKey, {}};
};

void BM_IdleGameSceneFrame(benchmark::State& state) {
    FrameOnly frameOnly;
    Globals::ResetForTests();
    Time::Reset();
    {
        World world;
        GameObject::Create("Main")->AddComponent<Main>();
        // What an idle home screen has: a handful of components listening on the bus and a few
        // running timers.
        std::vector<BenchListener*> listeners;
        for (int i = 0; i < 16; ++i) {
            auto* l = GameObject::Create("Listener")->AddComponent<BenchListener>();
            MsgMng::AddListener(MsgTypeEnum(int(MsgTypeEnum::StartBossWar) + (i << 8)),
                                MsgHandler::Bind<&BenchListener::OnMsg>(l));
            listeners.push_back(l);
        }
        TimerManager* timers = Globals::Instance().timerManager();
        for (int i = 0; i < 8; ++i)
            timers->Regist(TimerHandler::Bind<&BenchListener::OnTimer>(listeners[size_t(i)]), 0.5f + float(i),
                           -1);
        for (int i = 0; i < 30; ++i) world.Tick(1.0f / 60.0f);

        for (auto _ : state) world.Tick(1.0f / 60.0f);
        benchmark::DoNotOptimize(listeners[0]->fired);
    }
    Globals::ResetForTests();
}
BENCHMARK(BM_IdleGameSceneFrame);

void BM_MsgDeliveryOneHandler(benchmark::State& state) {
    FrameOnly frameOnly;
    Globals::ResetForTests();
    {
        World world;
        GameObject::Create("Main")->AddComponent<Main>();
        auto* l = GameObject::Create("Listener")->AddComponent<BenchListener>();
        MsgMng::AddListener(MsgTypeEnum::StartBossWar, MsgHandler::Bind<&BenchListener::OnMsg>(l));
        MsgArgs args = MakeMsgArgs({1});
        for (auto _ : state) MsgMng::Dispatch(MsgTypeEnum::StartBossWar, args);
        state.SetItemsProcessed(state.iterations());
        benchmark::DoNotOptimize(l->sum);
    }
    Globals::ResetForTests();
}
BENCHMARK(BM_MsgDeliveryOneHandler);

// The same with a fresh argument array per message, as most senders write it.
void BM_MsgDeliveryOneHandlerNewArgs(benchmark::State& state) {
    FrameOnly frameOnly;
    Globals::ResetForTests();
    {
        World world;
        GameObject::Create("Main")->AddComponent<Main>();
        auto* l = GameObject::Create("Listener")->AddComponent<BenchListener>();
        MsgMng::AddListener(MsgTypeEnum::StartBossWar, MsgHandler::Bind<&BenchListener::OnMsg>(l));
        for (auto _ : state) MsgMng::Dispatch(MsgTypeEnum::StartBossWar, {1});
        state.SetItemsProcessed(state.iterations());
        benchmark::DoNotOptimize(l->sum);
    }
    Globals::ResetForTests();
}
BENCHMARK(BM_MsgDeliveryOneHandlerNewArgs);

}  // namespace
}  // namespace td
