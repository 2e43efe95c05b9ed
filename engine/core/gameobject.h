// GameObject: a named node of the scene with a tag, a layer (0-31), an active flag, one
// Transform and its components in the order they were added. The scene owns its root
// objects; an object owns its components and children.
//
// Objects live either in the scene (they get lifecycle calls) or among the assets (templates:
// they never run; Instantiate copies them into the scene).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace td {

class World;

namespace detail {
// The types found not to be a T, remembered for CastComponent (a few, replaced in turn).
template <class T>
struct NotA {
    static constexpr unsigned kSlots = 8;
    static inline const std::type_info* types[kSlots] = {};
    static inline unsigned next = 0;
};
}  // namespace detail

// dynamic_cast<T*>(c) for the component searches (main thread). Whether a component is a T
// depends on its type alone, so the types found not to be one are remembered and skipped without
// a cast, and a component of exactly the type T needs none: a failing cast walks the component's
// class tree comparing type names, and looking up a figure's Ball fails on every component
// before it.
template <class T>
T* CastComponent(Component* c) {
    const std::type_info* type = &typeid(*c);
    if constexpr (std::is_base_of_v<Component, T>)
        if (type == &typeid(T)) return static_cast<T*>(c);
    using Memo = detail::NotA<T>;
    for (const std::type_info* known : Memo::types)
        if (known == type) return nullptr;
    T* t = dynamic_cast<T*>(c);
    if (!t) Memo::types[Memo::next++ % Memo::kSlots] = type;
    return t;
}

class GameObject : public Object {
public:
    ~GameObject() override;

    // A new active object in the current scene (or under parent).
    static GameObject* Create(const std::string& name = "GameObject", Transform* parent = nullptr);
    // Finds an active scene object by name (roots first, then depth-first); nullptr if none.
    static GameObject* Find(const std::string& name);

    const std::string& name() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    const std::string& tag() const { return m_tag; }
    void SetTag(const std::string& tag) { m_tag = tag; }
    bool CompareTag(const std::string& tag) const { return m_tag == tag; }
    int layer() const { return m_layer; }
    void SetLayer(int layer);

    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const;
    // Changes whenever any object is deactivated or given another parent: an object found active
    // in the hierarchy is still active while this reads the same (activating walks a figure's
    // components and children asking that again and again, each time up the whole chain).
    static uint64_t activationEpoch() { return s_activationEpoch; }
    void SetActive(bool active);
    // Asks the memory system to bring this object, its components and its children (active or
    // not) into the cache, without reading or changing anything: an idle pooled figure sits cold
    // in memory, and a formation shows dozens at once.
    void Prefetch() const;
    // The same for this object alone, all of it: the object, its component and child lists, each
    // component whole (FootprintBytes) and their handle slots; not the children themselves.
    void PrefetchSelf() const;
    // In the running scene (not a template, not being torn down).
    bool inScene() const { return m_inScene; }

    Transform* transform() const { return m_transform; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        return static_cast<T*>(AttachComponent(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    Component* AttachComponent(std::unique_ptr<Component> component);
    template <class T>
    T* GetComponent() const {
        for (auto& c : m_components)
            if (auto* t = CastComponent<T>(c.get()); t && !c->IsDestroying()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : m_components)
            if (auto* t = CastComponent<T>(c.get()); t && !c->IsDestroying()) out.push_back(t);
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto& ch : m_children)
            if (includeInactive || ch->m_activeSelf)
                if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return;
        // Straight into out: a list of its own per object would cost a heap trip per object.
        for (auto& c : m_components)
            if (auto* t = CastComponent<T>(c.get()); t && !c->IsDestroying()) out.push_back(t);
        for (auto& ch : m_children)
            if (includeInactive || ch->m_activeSelf) ch->GetComponentsInChildren<T>(out, includeInactive);
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        GetComponentsInChildren(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* g = this; g; g = g->m_parent)
            if (auto* t = g->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }

    GameObject* parentObject() const { return m_parent; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return m_children; }
    GameObject* FindChild(const std::string& path) const;

    bool dontDestroyOnLoad() const { return m_dontDestroyOnLoad; }

private:
    friend class World;
    friend class Transform;
    explicit GameObject(std::string name);
    static void ActiveChainChanged() { ++s_activationEpoch; }
    static inline uint64_t s_activationEpoch = 0;

    std::string m_name;
    std::string m_tag = "Untagged";
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_inScene = false;
    bool m_dontDestroyOnLoad = false;
    Transform* m_transform = nullptr;
    GameObject* m_parent = nullptr;
    std::vector<std::unique_ptr<Component>> m_components;
    std::vector<std::unique_ptr<GameObject>> m_children;
};

template <class T>
T* Component::GetComponent() const {
    return m_gameObject ? m_gameObject->GetComponent<T>() : nullptr;
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return m_gameObject ? m_gameObject->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
T* Component::GetComponentInParent() const {
    return m_gameObject ? m_gameObject->GetComponentInParent<T>() : nullptr;
}

}  // namespace td
