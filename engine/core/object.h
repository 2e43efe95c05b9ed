// Base of everything that lives in a scene (GameObject, Component). It owns the handle slot
// through which Ref<T> finds the object; when the object is destroyed the slot is released
// and every Ref to it reads as null.
#pragma once
#include <string>

#include "engine/core/handle.h"

namespace td {

class Object {
public:
    Object() : m_handle(HandleTable::Allocate(this)) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    // The world may release the slot before the memory goes (a buried object): the handle is
    // null then.
    virtual ~Object() {
        if (!m_handle.IsNull()) HandleTable::Release(m_handle);
    }

    ObjectHandle Handle() const { return m_handle; }
    // True once Destroy was called (the object may still exist until the end of the frame).
    bool IsDestroying() const { return m_destroying; }

protected:
    friend class World;
    friend class GameObject;
    bool m_destroying = false;

private:
    ObjectHandle m_handle;
};

}  // namespace td
