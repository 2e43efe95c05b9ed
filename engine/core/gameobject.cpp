#include "engine/core/gameobject.h"

#include <algorithm>
#include <cassert>
#include <string_view>

#include "engine/core/world.h"

namespace td {

GameObject::GameObject(std::string name) : m_name(std::move(name)) {
    auto t = std::make_unique<Transform>();
    t->m_gameObject = this;
    m_transform = t.get();
    m_components.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Children first, then components in reverse order, so handles die leaf to root.
    m_children.clear();
    while (!m_components.empty()) m_components.pop_back();
}

GameObject* GameObject::Create(const std::string& name, Transform* parent) {
    return World::Current().CreateObject(name, parent);
}

GameObject* GameObject::Find(const std::string& name) { return World::Current().Find(name); }

void GameObject::SetLayer(int layer) {
    assert(layer >= 0 && layer < 32 && "layers are 0-31");
    m_layer = layer;
}

namespace {
// Asks the memory system for the lines of `bytes` from p; prefetches never fault and change
// nothing.
constexpr size_t kLine = 64;
void PrefetchBytes(const void* p, size_t bytes) {
    for (size_t off = 0; off < bytes; off += kLine) __builtin_prefetch(static_cast<const char*>(p) + off);
}
}  // namespace

void GameObject::PrefetchSelf() const {
    // The components' first lines are asked for before any of them is read, so their misses
    // overlap; the rest of each once its size is known (reading it waits for the first line).
    constexpr size_t kFirstLines = 4, kMaxLines = 16;
    PrefetchBytes(this, sizeof(GameObject));
    HandleTable::Prefetch(Handle());
    PrefetchBytes(m_components.data(), m_components.size() * sizeof(m_components[0]));
    PrefetchBytes(m_children.data(), m_children.size() * sizeof(m_children[0]));
    for (const auto& c : m_components) PrefetchBytes(c.get(), kFirstLines * kLine);
    for (const auto& c : m_components) {
        HandleTable::Prefetch(c->Handle());
        const size_t bytes = std::min(c->FootprintBytes(), kMaxLines * kLine);
        if (bytes > kFirstLines * kLine)
            PrefetchBytes(static_cast<const char*>(static_cast<const void*>(c.get())) + kFirstLines * kLine,
                          bytes - kFirstLines * kLine);
    }
}

void GameObject::Prefetch() const {
    // The first lines of each object hold what showing it reads (the flags, the handle, the
    // lists).
    constexpr size_t kFirstLines = 4;
    PrefetchBytes(this, kFirstLines * kLine);
    __builtin_prefetch(m_components.data());
    for (const auto& c : m_components) PrefetchBytes(c.get(), kFirstLines * kLine);
    __builtin_prefetch(m_children.data());
    for (const auto& ch : m_children) ch->Prefetch();
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* g = this; g; g = g->m_parent)
        if (!g->m_activeSelf) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (m_activeSelf == active) return;
    bool parentActive = !m_parent || m_parent->activeInHierarchy();
    m_activeSelf = active;
    if (!active) ActiveChainChanged();
    if (!m_inScene || !parentActive) return;
    World::Current().Propagate(this, active);
}

Component* GameObject::AttachComponent(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->m_gameObject = this;
    m_components.push_back(std::move(component));
    if (World* w = World::CurrentOrNull()) w->OnComponentAttached(c);
    return c;
}

GameObject* GameObject::FindChild(const std::string& path) const {
    const GameObject* cur = this;
    size_t start = 0;
    if (path.empty()) return nullptr;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        const std::string_view part = std::string_view(path).substr(
            start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == ".") {
            // "a//b" or "./a": skip empty and self segments
        } else {
            const GameObject* next = nullptr;
            for (auto& ch : cur->m_children)
                if (ch->m_name == part && !ch->IsDestroying()) {
                    next = ch.get();
                    break;
                }
            if (!next) return nullptr;
            cur = next;
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return cur == this ? nullptr : const_cast<GameObject*>(cur);
}

}  // namespace td
