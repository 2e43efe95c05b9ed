// Bases of the hub's services.
//
// ManagerBase: the five managers the hub keeps in its registry under fixed keys ("TimerManager",
// "UIManager", "AudioManager", "AssetsManager", "ConfigManager"). The hub calls Init() once after
// all of them are registered and Depose() once when the game scene's root component goes away.
//
// MngBase: the bus and the effect manager, which the hub holds outside the registry. They bring
// themselves up as part of being made. A C++ base constructor cannot reach the derived override
// of Init() (the object is still only a MngBase while the base constructor runs), so instead of
// calling Init() from the constructor they are made through MngBase::Create<T>(), which
// constructs the whole object and then runs its Init(). A subclass that wants to force this keeps
// its constructor non-public and declares `friend class MngBase;`.
//
// Each manager's module says how to make it, from the module's install function:
//
//     AddManager<ConfigManager>("ConfigManager");        // a ManagerBase under its key
//     AddFrameService<EffectManager>("EffectManager");   // a MngBase the hub builds
//
// The hub walks its fixed key order and creates the managers that have a factory; a key whose
// module was not installed is skipped silently. A manager is made with the first of these constructors it
// has: T(const ManagerContext&), T(GameObject* hostObject), T(Transform* uiCanvas), T().
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace td {

class Component;
class GameObject;
class Transform;

// What the hub hands a manager when it makes it. The pointers are valid during construction only;
// a manager that keeps one stores a Ref<>.
struct ManagerContext {
    Component* host = nullptr;         // the game scene's root component (Main); tasks run on it
    GameObject* hostObject = nullptr;  // its scene object (audio sources live on it)
    Transform* uiCanvas = nullptr;     // the canvas the views are children of
};

class ManagerBase {
  public:
    virtual ~ManagerBase() = default;
    // Brings the manager up; called once by the hub after all managers are registered.
    virtual void Init() = 0;
    // Releases it; called once when the game scene's root component is destroyed.
    virtual void Depose() = 0;
};

class MngBase {
  public:
    virtual ~MngBase() = default;

    // Constructs a T and runs its Init() on the finished object.
    template <class T, class... Args>
    static std::unique_ptr<T> Create(Args&&... args) {
        static_assert(std::is_base_of_v<MngBase, T>, "MngBase::Create makes MngBase services only");
        std::unique_ptr<T> service(new T(std::forward<Args>(args)...));
        static_cast<MngBase*>(service.get())->Init();
        return service;
    }

    // Nothing in the game calls it; services that hold outside resources may still release them here.
    virtual void Dispose() {}

  protected:
    MngBase() = default;
    virtual void Init() {}
};

namespace detail {
template <class T, class Base>
std::unique_ptr<Base> MakeService(const ManagerContext& ctx) {
    if constexpr (std::is_base_of_v<MngBase, T>) {
        if constexpr (std::is_constructible_v<T, const ManagerContext&>)
            return MngBase::Create<T>(ctx);
        else if constexpr (std::is_constructible_v<T, GameObject*>)
            return MngBase::Create<T>(ctx.hostObject);
        else if constexpr (std::is_constructible_v<T, Transform*>)
            return MngBase::Create<T>(ctx.uiCanvas);
        else
            return MngBase::Create<T>();
    } else {
        if constexpr (std::is_constructible_v<T, const ManagerContext&>)
            return std::make_unique<T>(ctx);
        else if constexpr (std::is_constructible_v<T, GameObject*>)
            return std::make_unique<T>(ctx.hostObject);
        else if constexpr (std::is_constructible_v<T, Transform*>)
            return std::make_unique<T>(ctx.uiCanvas);
        else
            return std::make_unique<T>();
    }
}
}  // namespace detail

// A table of factories by key, filled by the modules' install functions.
template <class Base>
class ServiceFactories {
  public:
    using Factory = std::function<std::unique_ptr<Base>(const ManagerContext&)>;

    // Registers (or replaces) the factory for key; returns the one it replaced (empty if none),
    // so a test can put it back.
    static Factory Set(const std::string& key, Factory factory) {
        for (auto& [k, f] : Table())
            if (k == key) return std::exchange(f, std::move(factory));
        Table().emplace_back(key, std::move(factory));
        return {};
    }
    // The factory for key, or nullptr when no module registered one (or it was cleared).
    static const Factory* Find(const std::string& key) {
        for (auto& [k, f] : Table())
            if (k == key) return f ? &f : nullptr;
        return nullptr;
    }

  private:
    static std::vector<std::pair<std::string, Factory>>& Table() {
        static std::vector<std::pair<std::string, Factory>> table;
        return table;
    }
};

using ManagerFactories = ServiceFactories<ManagerBase>;
using FrameServiceFactories = ServiceFactories<MngBase>;

// Replaces a factory for the life of a scope (tests plug fakes in under the real keys).
template <class Base>
class ScopedServiceFactory {
  public:
    ScopedServiceFactory(std::string key, typename ServiceFactories<Base>::Factory factory)
        : m_key(std::move(key)), m_previous(ServiceFactories<Base>::Set(m_key, std::move(factory))) {}
    ~ScopedServiceFactory() { ServiceFactories<Base>::Set(m_key, std::move(m_previous)); }
    ScopedServiceFactory(const ScopedServiceFactory&) = delete;
    ScopedServiceFactory& operator=(const ScopedServiceFactory&) = delete;

  private:
    std::string m_key;
    typename ServiceFactories<Base>::Factory m_previous;
};
using ScopedManagerFactory = ScopedServiceFactory<ManagerBase>;
using ScopedFrameServiceFactory = ScopedServiceFactory<MngBase>;

// How the hub makes T under key (a manager of the registry, or a frame service); installing again
// replaces the factory.
template <class T>
void AddManager(const std::string& key) {
    ManagerFactories::Set(key,
                          [](const ManagerContext& ctx) { return detail::MakeService<T, ManagerBase>(ctx); });
}
template <class T>
void AddFrameService(const std::string& key) {
    FrameServiceFactories::Set(
        key, [](const ManagerContext& ctx) { return detail::MakeService<T, MngBase>(ctx); });
}

}  // namespace td
