// Singletons: a registry of named components made on demand. The effect pool finds or makes its
// pool object "Pool_<template name>" here, so there is one pool object per effect template.
// An entry whose scene object was destroyed by other means is replaced by the next Get.
#pragma once
#include <map>
#include <string>
#include <type_traits>

#include "engine/core/gameobject.h"
#include "engine/core/ref.h"
#include "game/frame/base_behavior.h"

namespace td {

class Singletons {
  public:
    // The component stored under name; when none is stored or it was destroyed, a new scene
    // object called name gets a new T, which is stored under name. nullptr when the stored
    // component is not a T.
    template <class T>
    static T* Get(const std::string& name) {
        static_assert(std::is_base_of_v<BaseBehavior, T>, "Singletons holds BaseBehavior components");
        auto& table = m_singletons();
        auto it = table.find(name);
        if (it != table.end() && it->second.Alive()) return dynamic_cast<T*>(it->second.Get());
        GameObject* go = GameObject::Create(name);
        T* made = go->AddComponent<T>();
        table[name] = Ref<BaseBehavior>(made);
        return made;
    }
    // When a live component is stored under name: forgets it and destroys its scene object now.
    static void Destroy(const std::string& name);
    // Destroy for every stored name.
    static void Clear();
    static bool Has(const std::string& name);

  private:
    static std::map<std::string, Ref<BaseBehavior>>& m_singletons();
};

}  // namespace td
