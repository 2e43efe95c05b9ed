// Multicast callbacks. A handler remembers which function on which object it calls, so two
// handlers made from the same method of the same object compare equal (as the message bus
// and the hub's frame delegate require). Handlers bound to an engine object know when that
// object has been destroyed.
#pragma once
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/object.h"

namespace td {

namespace detail {
template <auto M>
struct MethodTag {
    static inline const char id = 0;
};
}  // namespace detail

template <class Sig>
class Handler;

template <class R, class... A>
class Handler<R(A...)> {
public:
    Handler() = default;
    // A free function or static method: never "destroyed", equal when the function is.
    Handler(R (*fn)(A...)) : m_fn(fn), m_target(nullptr), m_key(reinterpret_cast<const void*>(fn)) {}

    // Method M of obj. If obj is an engine Object the handler dies with it.
    template <auto M, class T>
    static Handler Bind(T* obj) {
        Handler h;
        h.m_fn = [obj](A... a) -> R { return (obj->*M)(std::forward<A>(a)...); };
        h.m_target = obj;
        h.m_key = &detail::MethodTag<M>::id;
        if constexpr (std::is_base_of_v<Object, T>) h.m_owner = static_cast<Object*>(obj)->Handle();
        return h;
    }
    // A lambda owned by an object: equal only to itself (same key) when a key is given.
    template <class F>
    static Handler Lambda(const Object* owner, F&& f, const void* key = nullptr) {
        Handler h;
        h.m_fn = std::forward<F>(f);
        h.m_target = owner;
        h.m_key = key;
        if (owner) h.m_owner = owner->Handle();
        return h;
    }
    template <class F>
    static Handler Static(F&& f, const void* key = nullptr) {
        Handler h;
        h.m_fn = std::forward<F>(f);
        h.m_key = key;
        return h;
    }

    R operator()(A... a) const { return m_fn(std::forward<A>(a)...); }
    explicit operator bool() const { return bool(m_fn); }
    bool HasOwner() const { return !m_owner.IsNull(); }
    // True when the handler was bound to an engine object that no longer exists.
    bool OwnerDestroyed() const {
        if (m_owner.IsNull()) return false;
        Object* o = HandleTable::Resolve(m_owner);
        return !o || o->IsDestroying();
    }
    const void* Target() const { return m_target; }
    // An object made where a destroyed one lay has the same address but another handle: its
    // handlers are not the dead one's (a dead handler stays listed until a dispatch drops it).
    friend bool operator==(const Handler& a, const Handler& b) {
        return a.m_key != nullptr && a.m_key == b.m_key && a.m_target == b.m_target && a.m_owner == b.m_owner;
    }

private:
    std::function<R(A...)> m_fn;
    const void* m_target = nullptr;
    const void* m_key = nullptr;
    ObjectHandle m_owner;
};

// Ordered list of handlers; invoking calls them in the order they were added. A handler bound
// to an engine object that has been destroyed is dropped instead of called, so a component that
// forgets to unsubscribe can never be called after it is gone.
template <class... A>
class Multicast {
public:
    using HandlerType = Handler<void(A...)>;
    void Add(HandlerType h) { m_handlers.push_back(std::move(h)); }
    Multicast& operator+=(HandlerType h) {
        Add(std::move(h));
        return *this;
    }
    // Removes the last handler equal to h, like a multicast delegate does.
    void Remove(const HandlerType& h) {
        for (size_t i = m_handlers.size(); i-- > 0;) {
            if (m_handlers[i] == h) {
                m_handlers.erase(m_handlers.begin() + long(i));
                return;
            }
        }
    }
    Multicast& operator-=(const HandlerType& h) {
        Remove(h);
        return *this;
    }
    // Removes every handler that calls into target (when a service is thrown away).
    void RemoveTarget(const void* target) {
        std::erase_if(m_handlers, [&](const HandlerType& h) { return h.Target() == target; });
    }
    bool Empty() const { return m_handlers.empty(); }
    size_t Count() const { return m_handlers.size(); }
    void Clear() { m_handlers.clear(); }
    // Invokes a snapshot, so handlers added or removed during the call take effect next time.
    void Invoke(A... a) {
        if (m_handlers.empty()) return;
        std::erase_if(m_handlers, [](const HandlerType& h) { return h.OwnerDestroyed(); });
        const std::vector<HandlerType> snapshot = m_handlers;
        for (auto& h : snapshot)
            if (h && !h.OwnerDestroyed()) h(a...);
    }
    void operator()(A... a) { Invoke(a...); }

private:
    std::vector<HandlerType> m_handlers;
};

}  // namespace td
