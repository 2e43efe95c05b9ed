// Ref<T>: the only way to keep an engine object across frames. It reads as null once the
// object is destroyed. Raw pointers obtained from a Ref are valid within one call only.
#pragma once
#include <type_traits>

#include "engine/core/object.h"

namespace td {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const T* obj) {
        if (obj) m_handle = static_cast<const Object*>(obj)->Handle();
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : m_handle(other.Handle()) {}

    // A Ref to whatever the handle names, null unless that is a T. Checked once here: a handle
    // names one object for its whole life (a recycled slot gets a new generation), so every
    // other Ref holds a T by construction and Get needs no type check.
    static Ref FromHandle(ObjectHandle h) {
        Ref r;
        Object* o = HandleTable::Resolve(h);
        if constexpr (std::is_same_v<T, Object>) {
            r.m_handle = h;
        } else if (o && dynamic_cast<T*>(o)) {
            r.m_handle = h;
        }
        return r;
    }

    T* Get() const {
        Object* o = HandleTable::Resolve(m_handle);
        if (!o) return nullptr;
        if constexpr (std::is_same_v<T, Object>) return o;
        else if constexpr (std::is_base_of_v<Object, T>) return static_cast<T*>(o);
        else return dynamic_cast<T*>(o);  // an interface beside Object
    }
    // Null also once Destroy was requested, as the game sees it (Unity-style "== null").
    bool Alive() const {
        T* p = Get();
        return p && !static_cast<Object*>(p)->IsDestroying();
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Alive(); }
    ObjectHandle Handle() const { return m_handle; }
    void Reset() { m_handle = {}; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.m_handle == b.m_handle; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return !a.Alive(); }

private:
    ObjectHandle m_handle;
};

}  // namespace td
