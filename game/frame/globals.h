// Globals: the one global hub every part of the game reaches first.
//
// It keeps the five managers in a registry under fixed keys, owns the message bus, the staged-task
// runner and the effect manager, fans the frame time out to its subscribers (`update`), holds the
// game state and the few values gameplay and screens share, debounces short vibrations and opens
// the game screen 0.2 s after start-up. Main (the game scene's root component) hands it its host
// object and UI canvas; everything runs on the main thread.
//
// The managers and the effect manager come from other modules through the factory tables of
// manager_base.h; a key whose module is not linked in is skipped. The typed getters are templates
// whose default argument names the manager type, so `Globals::Instance().configManager()` works
// wherever config_manager.h is included, without this file depending on that module.
//
// Two outside pieces are plugged in rather than named here: the vibration service (the Vibrator of
// the audio module sets one; the default only writes a debug line) and the game-screen opener (the
// view framework sets one; with none set, the hub opens no game screen).
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/task.h"
#include "game/frame/app_const.h"
#include "game/frame/callbacks.h"
#include "game/frame/manager_base.h"

namespace td {

class GameObject;
class Transform;
class CoroutineHelper;
class MsgMng;
class TimerManager;
class UIManager;
class AudioManager;
class AssetsManager;
class ConfigManager;
class EffectManager;
class ViewDataBase;

// What the hub's Shock and DuanShock end up calling.
class IVibrationService {
  public:
    virtual ~IVibrationService() = default;
    virtual void Vibrate(int64_t milliseconds) = 0;
};

class Globals {
  public:
    enum class GameType : int { Stop = 0, GameIng = 1, GameFaile = 2, GameReday = 3, GameWin = 4 };

    // Does the typed part of opening the game screen for the hub: makes a fresh GameViewData and
    // stores it in hub.mgamedata, asks the UI manager to show viewName with it, and, when the shown
    // view is the game screen, calls its SetShowInfo() and returns it. nullptr when no game screen
    // came back.
    using GameViewOpener = std::function<Component*(Globals& hub, const std::string& viewName)>;

    static constexpr const char* EffectManagerKey = "EffectManager";

    Globals();
    ~Globals();
    Globals(const Globals&) = delete;
    Globals& operator=(const Globals&) = delete;

    // The one hub, created empty on first use.
    static Globals& Instance();
    // Throws the hub away (managers, bus, runner, state); the next Instance() is a fresh one.
    // For tests and tools that run several games in one process.
    static void ResetForTests();

    // Builds the registry and the services and starts the opening of the game screen. Refused
    // (logged, false) without a host or while an earlier Init has not been deposed.
    bool Init(Component* mono, Transform* uiCanvas, GameObject* gameObject);
    // Frame step, called by Main every frame: runs `update`, then advances the vibration window.
    void Update(float deltaTime);
    // Deposes every registered manager, in registration order (once per Init).
    void Depose();
    bool IsInited() const { return m_inited; }
    bool IsDeposed() const { return m_deposed; }

    GameType CurGameType() const { return curGameType; }
    void SetCurGameType(GameType type) { curGameType = type; }

    // The boss's remaining count carried into the next try of the level; 0 = nothing carried.
    int BossHaveHp = 0;
    // 1 once the first-use notice has been shown (kept in the stored preference "KQ_ios").
    int IsFristIos = 0;
    // Frame-update delegate: subscribers get the frame time in seconds, in subscription order.
    CallbackList<float> update;
    // View data handed to the game screen when the hub opened it.
    std::shared_ptr<ViewDataBase> mgamedata;

    // Registry. Valid after Init; nullptr for an absent key or a manager of another type.
    ManagerBase* FindManager(const std::string& key) const;
    template <class T>
    T* GetManager(const std::string& key) const {
        return dynamic_cast<T*>(FindManager(key));
    }
    template <class T = TimerManager>
    T* timerManager() const {
        return GetManager<T>(AppConst::TimerManager);
    }
    template <class T = UIManager>
    T* uiManager() const {
        return GetManager<T>(AppConst::UIManager);
    }
    template <class T = AudioManager>
    T* audioManager() const {
        return GetManager<T>(AppConst::AudioManager);
    }
    template <class T = AssetsManager>
    T* assetsManager() const {
        return GetManager<T>(AppConst::AssetsManager);
    }
    template <class T = ConfigManager>
    T* configManager() const {
        return GetManager<T>(AppConst::ConfigManager);
    }
    // Keys in registration order.
    std::vector<std::string> ManagerKeys() const;

    // Services made in Init (nullptr before). Named in lower case because MsgMng and
    // CoroutineHelper are also the names of their classes.
    CoroutineHelper* coroutineHelper() const { return m_coroutineHelper.get(); }
    MsgMng* msgMng() const { return m_msgMng.get(); }
    template <class T = EffectManager>
    T* effectMng() const {
        return dynamic_cast<T*>(m_effectMng.get());
    }
    // The host component (Main); staged tasks of the hub and the bus run on it.
    Component* mono() const { return m_mono.Get(); }
    // The game screen opened at start-up, or nullptr.
    Component* gameview() const { return m_gameview.Get(); }

    // Long vibration: 50 ms, every time.
    void Shock();
    // Short vibration: 10 ms, at most one start per 0.1 s of frame time.
    void DuanShock();
    bool isZhenDong() const { return m_isZhenDong; }
    // Loads the scene "Main". Nothing in the game calls it.
    void ChangeSceneEvent();

    // Module wiring, kept across ResetForTests. Each returns what it replaced.
    static std::shared_ptr<IVibrationService> SetVibrationService(std::shared_ptr<IVibrationService> service);
    static GameViewOpener SetGameViewOpener(GameViewOpener opener);

    static constexpr int64_t ShockMilliseconds = 50;
    static constexpr int64_t DuanShockMilliseconds = 10;
    static constexpr float DuanShockWindow = 0.1f;
    static constexpr float AddGameDelay = 0.2f;

  private:
    static Task AddGame(uint64_t initGeneration);
    void Vibrate(int64_t milliseconds);
    void DropServices();

    Ref<Component> m_mono;
    std::vector<std::pair<std::string, std::unique_ptr<ManagerBase>>> m_managerdic;
    std::unique_ptr<CoroutineHelper> m_coroutineHelper;
    std::unique_ptr<MsgMng> m_msgMng;
    std::unique_ptr<MngBase> m_effectMng;
    Ref<Component> m_gameview;
    GameType curGameType = GameType::Stop;
    float m_zhengDong = 0;
    bool m_isZhenDong = false;
    bool m_inited = false;
    bool m_deposed = false;
    uint64_t m_initGeneration = 0;

    static std::unique_ptr<Globals> m_instance;
};

using GameType = Globals::GameType;

}  // namespace td
