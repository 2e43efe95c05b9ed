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

    static Ref FromHandle(ObjectHandle h) {
        Ref r;
        r.m_handle = h;
        return r;
    }

    T* Get() const {
        Object* o = HandleTable::Resolve(m_handle);
        if (!o) return nullptr;
        if constexpr (std::is_same_v<T, Object>) return o;
        else return dynamic_cast<T*>(o);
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
