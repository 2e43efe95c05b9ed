/*
 * Brings the hub up and down and drives it frame by frame. Init clears what an earlier run left,
 * creates the managers, then the task runner, the bus and the effect manager, and only then runs
 * the managers' Init() and schedules the game screen. Update fans out the frame time and times the
 * short-vibration window. Depose closes the managers but leaves them registered until the next
 * Init drops them. The vibration service and the screen opener are kept outside the hub object, so
 * replacing the hub does not lose them.
 */
#include "game/frame/globals.h"

#include <string>

#include "engine/core/component.h"
#include "engine/core/gameobject.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/frame/coroutine_helper.h"
#include "game/frame/msg_mng.h"
#include "game/frame/timer_manager.h"

namespace td {

namespace {

// Writes the request as a debug line; the real vibrator replaces it.
class LoggingVibration : public IVibrationService {
  public:
    void Vibrate(int64_t milliseconds) override {
        LogDebug("vibrate " + std::to_string(milliseconds) + " ms");
    }
};

struct Wiring {
    std::shared_ptr<IVibrationService> vibration;
    Globals::GameViewOpener gameViewOpener;
};
Wiring& TheWiring() {
    static Wiring wiring;
    return wiring;
}

// The registry order is fixed: managers may rely on the ones before them.
const char* const kManagerOrder[] = {AppConst::TimerManager, AppConst::UIManager, AppConst::AudioManager,
                                     AppConst::AssetsManager, AppConst::ConfigManager};

}  // namespace

std::unique_ptr<Globals> Globals::m_instance;

Globals::Globals() = default;
Globals::~Globals() = default;

Globals& Globals::Instance() {
    if (!m_instance) m_instance = std::make_unique<Globals>();
    return *m_instance;
}

void Globals::ResetForTests() {
    MsgMng::ResetForTests();
    // The hub is moved out before it is destroyed, so m_instance is already empty while the
    // destructors run.
    std::unique_ptr<Globals> old = std::move(m_instance);
    old.reset();
}

std::shared_ptr<IVibrationService> Globals::SetVibrationService(std::shared_ptr<IVibrationService> service) {
    return std::exchange(TheWiring().vibration, std::move(service));
}

Globals::GameViewOpener Globals::SetGameViewOpener(GameViewOpener opener) {
    return std::exchange(TheWiring().gameViewOpener, std::move(opener));
}

// Throws away the services of an earlier, deposed Init, with whatever they left subscribed.
void Globals::DropServices() {
    // Subscriptions are removed by the manager's address, so this has to come before the managers
    // are freed.
    for (auto& [key, manager] : m_managerdic) update.RemoveTarget(manager.get());
    m_managerdic.clear();
    if (m_effectMng) update.RemoveTarget(m_effectMng.get());
    if (m_msgMng) update.RemoveTarget(m_msgMng.get());
    m_effectMng.reset();
    m_msgMng.reset();
    m_coroutineHelper.reset();
    m_gameview.Reset();
    mgamedata.reset();
}

bool Globals::Init(Component* mono, Transform* uiCanvas, GameObject* gameObject) {
    if (!mono) {
        LogError("Globals.Init: no host component; the hub stays down");
        return false;
    }
    // A second root component (a duplicate in a loaded scene) must not rebuild the managers under
    // the first one. Once the first is gone (deposed, or destroyed without it) a new one may bring
    // the hub up again.
    if (m_inited && !m_deposed) {
        // A host that is gone or being destroyed does not block the new one; the old managers then
        // get their Depose() below before they are dropped.
        if (Component* current = m_mono.Get(); current && !current->IsDestroying()) {
            LogError("Globals.Init: the hub is already running on " + current->Describe() + "; ignored for " +
                     mono->Describe());
            return false;
        }
        Depose();
    }
    DropServices();

    m_mono = Ref<Component>(mono);
    m_inited = true;
    m_deposed = false;
    // Marks this run, so that an AddGame task started by an earlier Init on this hub can tell it
    // is out of date.
    ++m_initGeneration;

    const ManagerContext ctx{mono, gameObject, uiCanvas};
    for (const char* key : kManagerOrder) {
        const auto* factory = ManagerFactories::Find(key);
        if (!factory) continue;
        if (auto manager = (*factory)(ctx)) m_managerdic.emplace_back(key, std::move(manager));
    }

    m_coroutineHelper = std::make_unique<CoroutineHelper>(mono);
    m_msgMng = MngBase::Create<MsgMng>();
    // Made after the runner and the bus, since a service's Init() runs during its creation and can
    // then already reach both.
    if (const auto* factory = FrameServiceFactories::Find(EffectManagerKey)) m_effectMng = (*factory)(ctx);

    // A separate pass after creation, so that a manager's Init() can look up any other registered
    // manager, whatever the order.
    for (auto& [key, manager] : m_managerdic) manager->Init();

    if (TimerManager* timers = timerManager()) timers->Play();

    m_coroutineHelper->StartCoroutine(AddGame(m_initGeneration));
    return true;
}

Task Globals::AddGame(uint64_t initGeneration) {
    co_await Wait(AddGameDelay);
    // Looked up after the wait, not before it, because the hub object may have been replaced in
    // between.
    Globals& hub = Instance();
    // The hub may have been rebuilt while this task waited; the new one opens its own screen.
    if (!hub.m_inited || hub.m_initGeneration != initGeneration) co_return;
    const GameViewOpener& opener = TheWiring().gameViewOpener;
    if (!opener) co_return;
    Component* view = opener(hub, AppConst::GameView);
    if (!view) co_return;
    hub.m_gameview = Ref<Component>(view);
    Log("走了这里");
}

void Globals::Update(float deltaTime) {
    if (!update.Empty()) update.Invoke(deltaTime);
    if (m_isZhenDong) {
        // The sum starts from 0 in DuanShock: with frames of 0.04 s it reads 0.04, 0.08, 0.12, and
        // the third frame ends the window.
        m_zhengDong += deltaTime;
        if (m_zhengDong >= DuanShockWindow) m_isZhenDong = false;
    }
}

void Globals::Depose() {
    if (!m_inited || m_deposed) return;
    // Set before the loop, so a call that comes back in from a manager's Depose() returns at once.
    m_deposed = true;
    for (auto& [key, manager] : m_managerdic) manager->Depose();
}

ManagerBase* Globals::FindManager(const std::string& key) const {
    for (const auto& [k, manager] : m_managerdic)
        if (k == key) return manager.get();
    return nullptr;
}

std::vector<std::string> Globals::ManagerKeys() const {
    std::vector<std::string> keys;
    for (const auto& [k, manager] : m_managerdic) keys.push_back(k);
    return keys;
}

void Globals::Vibrate(int64_t milliseconds) {
    // This copy of the shared pointer keeps the service alive through the call even if it is
    // replaced meanwhile.
    std::shared_ptr<IVibrationService> service = TheWiring().vibration;
    if (!service) {
        static LoggingVibration fallback;
        fallback.Vibrate(milliseconds);
        return;
    }
    service->Vibrate(milliseconds);
}

void Globals::Shock() {
    Vibrate(ShockMilliseconds);
}

void Globals::DuanShock() {
    // A request inside the window is dropped, not queued, and does not extend the window.
    if (m_isZhenDong) return;
    m_isZhenDong = true;
    m_zhengDong = 0;
    Vibrate(DuanShockMilliseconds);
}

void Globals::ChangeSceneEvent() {
    World::Current().LoadScene("Main");
}

}  // namespace td
