// Component: behaviour attached to a GameObject. The frame loop calls Awake once when the
// object first becomes active, OnEnable each time it becomes active and enabled, Start once
// before the first Update, Update and LateUpdate every frame, OnDisable and OnDestroy.
// Exceptions thrown from any of them are caught by the caller, logged, and the frame goes on.
//
// Every component type declares itself with TD_COMPONENT(Type, Base) and its fields once in
// a static DeclareFields; its module's install function (ComponentRegistry::Add<Type>()) puts
// it in the registry used by scene loading, Instantiate and the state dump. TD_COMPONENT also
// tells the frame loop whether the type overrides Update / LateUpdate, so those passes walk only
// the components that have something to do in them (most of a crowd's figures are transforms,
// renderers, bodies).
#pragma once
#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace td {

class GameObject;
class Transform;
class Collider;
struct Collision;
class Task;
class TaskHandle;
class Component;

// Per-frame passes a component takes part in (Start is for every component).
inline constexpr uint8_t kHookUpdate = 1 << 0;
inline constexpr uint8_t kHookLateUpdate = 1 << 1;
inline constexpr uint8_t kAllFrameHooks = kHookUpdate | kHookLateUpdate;

// Finds at compile time which of Update / LateUpdate a component type overrides: the
// no-argument member that &T::Update names (picked out of an overload set, such as an Animator's
// Update(dt) beside the inherited Update()) belongs to Component only when no class between
// Component and T overrides it. Every TD_COMPONENT class befriends this, so an override declared
// private or protected anywhere on a macro chain is still seen; when the name cannot be formed
// (private in a base without the macro) the hook is kept.
struct FrameHookProbe {
    // The class that declared a no-argument member (never called).
    template <class C>
    static C* OwnerOf(void (C::*)());

    template <class T>
    static constexpr uint8_t Mask() {
        uint8_t mask = 0;
        if constexpr (requires { OwnerOf(&T::Update); }) {
            if constexpr (!std::is_same_v<decltype(OwnerOf(&T::Update)), Component*>) mask |= kHookUpdate;
        } else {
            mask |= kHookUpdate;
        }
        if constexpr (requires { OwnerOf(&T::LateUpdate); }) {
            if constexpr (!std::is_same_v<decltype(OwnerOf(&T::LateUpdate)), Component*>) mask |= kHookLateUpdate;
        } else {
            mask |= kHookLateUpdate;
        }
        return mask;
    }
};

// FrameHooks and FootprintBytes answer for the exact type only: a class derived from Type that
// skips the macro may override hooks Type does not have, so it gets every pass (and its size is
// not Type's).
#define TD_COMPONENT(Type, Base)                                                                          \
public:                                                                                                  \
    using Super = Base;                                                                                  \
    static constexpr const char* StaticTypeName() { return #Type; }                                      \
    const char* TypeName() const override { return #Type; }                                              \
    ::std::uint8_t FrameHooks() const override {                                                         \
        return typeid(*this) == typeid(Type) ? ::td::FrameHookProbe::Mask<Type>() : ::td::kAllFrameHooks; \
    }                                                                                                    \
    ::std::size_t FootprintBytes() const override {                                                      \
        return typeid(*this) == typeid(Type) ? sizeof(Type) : 0;                                         \
    }                                                                                                    \
    friend struct ::td::FrameHookProbe;                                                                  \
                                                                                                         \
private:

class Component : public Object {
public:
    using Super = Object;
    static constexpr const char* StaticTypeName() { return "Component"; }
    virtual const char* TypeName() const { return "Component"; }
    // The kHook* bits of the passes this component takes part in; a class without the
    // macro gets every pass.
    virtual uint8_t FrameHooks() const { return kAllFrameHooks; }
    // The bytes of the component's own object (its exact type's size; 0 when a class derived
    // without the macro does not say), for warming it ahead of use.
    virtual size_t FootprintBytes() const { return 0; }
    template <class L>
    static void DeclareFields(L&) {}

    Component() = default;
    ~Component() override;

    GameObject* gameObject() const { return m_gameObject; }
    Transform* transform() const;
    const std::string& name() const;
    bool enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;
    bool CompareTag(const std::string& tag) const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    // Staged tasks hosted on this component (stopped when its object is deactivated or it is
    // destroyed, not when it is only disabled).
    TaskHandle StartCoroutine(Task task);
    void StopCoroutine(const TaskHandle& handle);
    void StopAllCoroutines();

    // Lifecycle hooks.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Physics contacts (reported once when a pair starts touching, to both objects).
    virtual void OnTriggerEnter(Collider* /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    // Animation events call named methods; a component lists what events may call.
    // Return false when the method is unknown.
    virtual bool InvokeEventMethod(const std::string& /*method*/, const struct EventArg& /*arg*/) { return false; }

    // "Type on 'ObjectName'" for log lines.
    std::string Describe() const;

private:
    friend class GameObject;
    friend class World;
    GameObject* m_gameObject = nullptr;
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_started = false;
    bool m_enableCalled = false;  // OnEnable ran and OnDisable has not yet
    uint32_t m_enableSerial = 0;  // which entry of the world's active list is this one's
};

// Argument of an animation event.
struct EventArg {
    enum class Kind { None, Int, Float, String } kind = Kind::None;
    int i = 0;
    float f = 0;
    std::string s;
};

}  // namespace td
