#include "engine/core/world.h"

#include "engine/core/huge_pages.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cassert>
#include <unordered_set>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"

namespace td {
namespace {
World* g_current = nullptr;

}  // namespace

World::World() : m_previous(g_current) { g_current = this; }

void World::MarkDestroying(GameObject* go) {
    go->m_destroying = true;
    for (auto& c : go->m_components) c->m_destroying = true;
    for (auto& ch : go->m_children) MarkDestroying(ch.get());
}

World::~World() {
    m_tasks.StopAll();
    DrainGraveyard(SIZE_MAX);
    // Tear the scene down with the usual callbacks, then the templates silently.
    while (!m_roots.empty()) DestroyNow(m_roots.back().get());
    m_templates.clear();
    m_tasks.StopAll();
    m_systems.clear();
    ForgetSystems();
    m_ownedSystems.clear();
    g_current = m_previous;
}

World& World::Current() {
    assert(g_current && "no World exists: create one before using scene objects");
    return *g_current;
}
World* World::CurrentOrNull() { return g_current; }

GameObject* World::CreateObject(const std::string& name, Transform* parent) {
    std::unique_ptr<GameObject> go(new GameObject(name));
    GameObject* raw = go.get();
    if (parent) {
        GameObject* p = parent->gameObject();
        raw->m_parent = p;
        GameObject::ActiveChainChanged();
        raw->m_inScene = p->m_inScene;
        p->m_children.push_back(std::move(go));
    } else {
        raw->m_inScene = true;
        m_roots.push_back(std::move(go));
    }
    return raw;
}

GameObject* World::CreateTemplateObject(const std::string& name, Transform* parent) {
    std::unique_ptr<GameObject> go(new GameObject(name));
    GameObject* raw = go.get();
    if (parent) {
        GameObject* p = parent->gameObject();
        raw->m_parent = p;
        GameObject::ActiveChainChanged();
        raw->m_inScene = p->m_inScene;
        p->m_children.push_back(std::move(go));
    } else {
        raw->m_inScene = false;
        m_templates.push_back(std::move(go));
    }
    return raw;
}

void World::OnComponentAttached(Component* c) {
    m_components.push_back(c->Handle());
    GameObject* go = c->gameObject();
    if (!go->m_inScene || !go->activeInHierarchy()) return;
    ObjectHandle h = c->Handle();
    c->m_awoken = true;
    Safe(c, "Awake", [c] { c->Awake(); });
    if (!HandleTable::Resolve(h)) return;  // destroyed itself in Awake
    if (c->m_enabled && !c->m_enableCalled && go->activeInHierarchy() && !c->IsDestroying()) CallEnable(c);
}

void World::CallEnable(Component* c) {
    c->m_enableCalled = true;
    ++c->m_enableSerial;
    const ActiveEntry entry{c->Handle(), c->m_enableSerial};
    ++m_enabledCount;
    if (!c->m_started) m_startQueue.push_back(entry);
    const uint8_t hooks = c->FrameHooks();
    if (hooks & kHookUpdate) m_update.push_back(entry);
    if (hooks & kHookLateUpdate) m_lateUpdate.push_back(entry);
    Safe(c, "OnEnable", [c] { c->OnEnable(); });
}

void World::CallDisable(Component* c) {
    if (!c->m_enableCalled) return;
    c->m_enableCalled = false;
    --m_enabledCount;
    const uint8_t hooks = c->FrameHooks();
    if (hooks & kHookUpdate) ++m_staleUpdate;
    if (hooks & kHookLateUpdate) ++m_staleLateUpdate;
    Safe(c, "OnDisable", [c] { c->OnDisable(); });
}

void World::Propagate(GameObject* go, bool active) {
    if (!go->m_inScene) return;
    ObjectHandle goHandle = go->Handle();
    // This call's stretch of the stack, read by index: the calls it makes push theirs above it
    // (and may move the storage); it is dropped on the way out, however that is.
    std::vector<ObjectHandle>& stack = m_propagateStack;
    const size_t base = stack.size();
    struct Drop {
        std::vector<ObjectHandle>& stack;
        size_t base;
        ~Drop() { stack.resize(base); }
    } drop{stack, base};
    for (auto& c : go->m_components) stack.push_back(c->Handle());
    const size_t compsEnd = stack.size();
    // go's activeInHierarchy(), walked up the chain again only when something may have been
    // deactivated or moved since it was last found true.
    uint64_t activeAt = 0;
    bool activeKnown = false;
    auto stillActive = [&] {
        const uint64_t epoch = GameObject::activationEpoch();
        if (activeKnown && activeAt == epoch) return true;
        activeKnown = go->activeInHierarchy();
        activeAt = epoch;
        return activeKnown;
    };
    for (size_t i = base; i < compsEnd; ++i) {
        const ObjectHandle h = stack[i];
        auto* c = static_cast<Component*>(HandleTable::Resolve(h));
        if (!c || c == go->m_transform || c->IsDestroying()) continue;
        if (active) {
            if (!stillActive()) return;  // a callback deactivated us again
            if (!c->m_awoken) {
                c->m_awoken = true;
                Safe(c, "Awake", [c] { c->Awake(); });
                c = static_cast<Component*>(HandleTable::Resolve(h));
                if (!c) continue;
            }
            if (c->m_enabled && !c->m_enableCalled && stillActive()) CallEnable(c);
        } else {
            CallDisable(c);
            m_tasks.StopAllFor(h);
        }
    }
    if (!HandleTable::Resolve(goHandle)) return;
    stack.resize(compsEnd);
    for (auto& ch : go->m_children) stack.push_back(ch->Handle());
    const size_t kidsEnd = stack.size();
    for (size_t i = compsEnd; i < kidsEnd; ++i) {
        auto* ch = static_cast<GameObject*>(HandleTable::Resolve(stack[i]));
        if (!ch || !ch->m_activeSelf) continue;
        // ch under go, unmoved while the epoch holds: active exactly when go is.
        if (active && (ch->m_parent == go ? !stillActive() : !ch->activeInHierarchy())) continue;
        Propagate(ch, active);
    }
}

void World::ReportException(const Component* c, const char* what, const char* message) {
    std::string who = c ? c->Describe() : std::string("task");
    LogError(who + ": exception in " + what + ": " + message);
}

std::unique_ptr<GameObject> World::Detach(GameObject* go) {
    auto& list = go->m_parent ? go->m_parent->m_children : (go->m_inScene ? m_roots : m_templates);
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == go) {
            auto p = std::move(list[i]);
            list.erase(list.begin() + long(i));
            go->m_parent = nullptr;
            GameObject::ActiveChainChanged();
            Transform::HierarchyChanged();
            return p;
        }
    }
    // A root that moved spaces: look in the other list too.
    auto& other = go->m_inScene ? m_templates : m_roots;
    for (size_t i = 0; i < other.size(); ++i) {
        if (other[i].get() == go) {
            auto p = std::move(other[i]);
            other.erase(other.begin() + long(i));
            return p;
        }
    }
    assert(false && "object is not in the world");
    return nullptr;
}

void World::SetInScene(GameObject* go, bool inScene) {
    go->m_inScene = inScene;
    for (auto& ch : go->m_children) SetInScene(ch.get(), inScene);
}

void World::Reparent(GameObject* go, GameObject* newParent) {
    bool wasActive = go->m_inScene && go->activeInHierarchy();
    bool wasInScene = go->m_inScene;
    auto owned = Detach(go);
    bool inScene = newParent ? newParent->m_inScene : wasInScene;
    SetInScene(go, inScene);
    if (newParent) {
        go->m_parent = newParent;
        GameObject::ActiveChainChanged();
        Transform::HierarchyChanged();
        newParent->m_children.push_back(std::move(owned));
    } else {
        (inScene ? m_roots : m_templates).push_back(std::move(owned));
    }
    bool nowActive = go->m_inScene && go->activeInHierarchy();
    if (wasActive != nowActive) {
        if (nowActive) Propagate(go, true);
        else {
            // Left the active scene: disable as if deactivated, the children too (Propagate skips
            // objects outside the scene, and the whole moved hierarchy is outside it by now).
            bool keep = go->m_inScene;
            ObjectHandle h = go->Handle();
            SetInScene(go, true);
            Propagate(go, false);
            if (auto* moved = static_cast<GameObject*>(HandleTable::Resolve(h))) SetInScene(moved, keep);
        }
    }
}

void World::AddToScene(GameObject* root) {
    if (root->m_parent || root->m_inScene) return;
    auto owned = Detach(root);
    SetInScene(root, true);
    m_roots.push_back(std::move(owned));
    if (root->activeInHierarchy()) Propagate(root, true);
}

namespace {
struct CloneJob {
    const Component* src;
    Component* dst;
};

void CloneRec(World& w, const GameObject* src, Transform* parent, RemapContext& remap, std::vector<CloneJob>& jobs) {
    GameObject* dst = w.CreateTemplateObject(src->name(), parent);
    dst->SetTag(src->tag());
    dst->SetLayer(src->layer());
    if (!src->activeSelf()) dst->SetActive(false);
    Transform* st = src->transform();
    Transform* dt = dst->transform();
    dt->SetLocalPosition(st->localPosition());
    dt->SetLocalRotation(st->localRotation());
    dt->SetLocalScale(st->localScale());
    remap.map[src->Handle()] = dst->Handle();
    remap.map[st->Handle()] = dt->Handle();
    for (auto& c : src->components()) {
        if (c.get() == st || c->IsDestroying()) continue;
        const Component& component = *c;
        const ComponentType* type = ComponentRegistry::Find(std::type_index(typeid(component)));
        if (!type) {
            LogError(std::string("Instantiate: component ") + c->TypeName() + " on '" + src->name() +
                     "' is not registered and was not copied");
            continue;
        }
        auto copy = type->create();
        Component* raw = dst->AttachComponent(std::move(copy));
        raw->SetEnabled(c->enabled());
        remap.map[c->Handle()] = raw->Handle();
        jobs.push_back({c.get(), raw});
    }
    for (auto& ch : src->children())
        if (!ch->IsDestroying()) CloneRec(w, ch.get(), dt, remap, jobs);
}
}  // namespace

GameObject* World::Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays) {
    if (!original) {
        LogError("Instantiate: the object to copy is null");
        return nullptr;
    }
    // The copy is built in the template space, so nothing wakes up before every field and
    // reference of the copy is in place.
    GameObject* root = CloneDetached(original, nullptr);
    root->SetName(original->name() + "(Clone)");
    Transform* rt = root->transform();
    Transform* ot = original->transform();
    // Without a parent the copy stands where the original stands in the world; under a parent it
    // keeps the original's local values unless asked to keep the world pose.
    glm::vec3 worldPos = ot->position();
    glm::quat worldRot = ot->rotation();
    auto owned = Detach(root);
    GameObject* p = parent ? parent->gameObject() : nullptr;
    if (p) {
        root->m_parent = p;
        GameObject::ActiveChainChanged();
        Transform::HierarchyChanged();
        p->m_children.push_back(std::move(owned));
    } else {
        m_roots.push_back(std::move(owned));
    }
    if (!p || worldPositionStays) {
        rt->SetPosition(worldPos);
        rt->SetRotation(worldRot);
    }
    SetInScene(root, p ? p->m_inScene : true);
    if (root->m_inScene && root->activeInHierarchy()) Propagate(root, true);
    return root;
}

GameObject* World::CloneDetached(const GameObject* original, Transform* templateParent) {
    if (!original) return nullptr;
    RemapContext remap;
    std::vector<CloneJob> jobs;
    CloneRec(*this, original, templateParent, remap, jobs);
    for (auto& j : jobs) CopyFields(*j.src, *j.dst, remap);
    return static_cast<GameObject*>(HandleTable::Resolve(remap.map[original->Handle()]));
}

GameObject* World::Instantiate(const GameObject* original, const glm::vec3& position, const glm::quat& rotation,
                               Transform* parent) {
    if (!original) return Instantiate(original, parent);
    GameObject* go = Instantiate(original, parent, false);
    if (go) {
        go->transform()->SetPosition(position);
        go->transform()->SetRotation(rotation);
    }
    return go;
}

void World::Destroy(Object* obj, float delay) {
    if (!obj || obj->IsDestroying()) return;
    if (delay > 0) {
        m_destroyQueue.push_back({obj->Handle(), Time::timeAsDouble() + delay});
        return;
    }
    if (auto* go = dynamic_cast<GameObject*>(obj)) MarkDestroying(go);
    else {
        auto* c = dynamic_cast<Component*>(obj);
        assert(c && "Destroy takes a GameObject or a Component");
        if (c == c->gameObject()->transform()) {
            LogError("Destroying the transform of '" + c->name() + "' is not allowed; destroy the object");
            return;
        }
        c->m_destroying = true;
    }
    m_destroyQueue.push_back({obj->Handle(), -1});
}

void World::DestroyImmediate(Object* obj) {
    if (!obj) return;
    if (auto* go = dynamic_cast<GameObject*>(obj)) DestroyNow(go);
    else if (auto* c = dynamic_cast<Component*>(obj)) {
        if (c == c->gameObject()->transform()) {
            LogError("Destroying the transform of '" + c->name() + "' is not allowed; destroy the object");
            return;
        }
        DestroyComponentNow(c);
    }
}

void World::TearDown(GameObject* go, bool wasActive) {
    // Disable everything that was live, then OnDestroy for everything that woke up.
    std::vector<ObjectHandle> all;
    std::vector<GameObject*> stack{go};
    std::vector<ObjectHandle> objects;
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        objects.push_back(g->Handle());
        for (auto& c : g->m_components)
            if (c.get() != g->m_transform) all.push_back(c->Handle());
        for (auto it = g->m_children.rbegin(); it != g->m_children.rend(); ++it) stack.push_back(it->get());
    }
    for (ObjectHandle h : objects) {
        if (Object* o = HandleTable::Resolve(h)) o->m_destroying = true;
    }
    for (ObjectHandle h : all) {
        auto* c = static_cast<Component*>(HandleTable::Resolve(h));
        if (!c) continue;
        m_tasks.StopAllFor(h);
        if (wasActive) CallDisable(c);
    }
    for (ObjectHandle h : all) {
        auto* c = static_cast<Component*>(HandleTable::Resolve(h));
        if (!c) continue;
        c->m_destroying = true;
        if (c->m_awoken && c->m_gameObject->m_inScene) Safe(c, "OnDestroy", [c] { c->OnDestroy(); });
        m_tasks.StopAllFor(h);
    }
    m_deadComponents += all.size();
}

void World::DestroyNow(GameObject* go, bool bury) {
    ObjectHandle h = go->Handle();
    bool wasActive = go->m_inScene && go->activeInHierarchy();
    TearDown(go, wasActive);
    go = static_cast<GameObject*>(HandleTable::Resolve(h));
    if (!go) return;  // destroyed by one of its own callbacks
    auto owned = Detach(go);
    if (bury) Bury(std::move(owned));
    else owned.reset();
}

void World::Bury(std::unique_ptr<GameObject> go) {
    // ~GameObject's order: the children in turn (each whole), then the components last to first,
    // then the object itself. The handle slots are freed in that order, so the handles made
    // afterwards are the ones they would have been.
    for (auto& ch : go->m_children) Bury(std::move(ch));
    go->m_children.clear();
    for (auto it = go->m_components.rbegin(); it != go->m_components.rend(); ++it) {
        Object& c = **it;
        HandleTable::Release(c.m_handle);
        c.m_handle = {};
    }
    Object& self = *go;
    HandleTable::Release(self.m_handle);
    self.m_handle = {};
    m_graveyard.push_back(std::move(go));
}

void World::DrainGraveyard(size_t budget) {
    // One at a time from the front: a destructor never buries anything, but freeing in the
    // order the objects were buried keeps the order of a hierarchy freed at once.
    while (budget > 0 && m_graveyardHead < m_graveyard.size()) {
        m_graveyard[m_graveyardHead++].reset();
        --budget;
    }
    // Emptied: its storage is reused from the start.
    if (m_graveyardHead == m_graveyard.size() && m_graveyardHead > 0) {
        m_graveyard.clear();
        m_graveyardHead = 0;
    }
}

void World::DestroyComponentNow(Component* c) {
    ObjectHandle h = c->Handle();
    GameObject* go = c->m_gameObject;
    bool live = go->m_inScene && go->activeInHierarchy();
    m_tasks.StopAllFor(h);
    if (live) CallDisable(c);
    c->m_destroying = true;
    if (c->m_awoken && go->m_inScene) Safe(c, "OnDestroy", [c] { c->OnDestroy(); });
    if (!HandleTable::Resolve(h)) return;
    auto& list = go->m_components;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == c) {
            list.erase(list.begin() + long(i));
            break;
        }
    ++m_deadComponents;
}

void World::ProcessDestroyQueue() {
    double now = Time::timeAsDouble();
    bool any = true;
    while (any) {
        any = false;
        std::vector<Pending> due;
        std::vector<Pending> later;
        for (auto& p : m_destroyQueue) (p.time <= now + 1e-9 ? due : later).push_back(p);
        m_destroyQueue = std::move(later);
        for (auto& p : due) {
            Object* o = HandleTable::Resolve(p.handle);
            if (!o) continue;
            any = true;
            if (auto* go = dynamic_cast<GameObject*>(o)) DestroyNow(go, true);
            else DestroyImmediate(o);
        }
    }
}

void World::DontDestroyOnLoad(GameObject* go) {
    if (!go) return;
    while (go->m_parent) go = go->m_parent;
    go->m_dontDestroyOnLoad = true;
}

GameObject* World::Find(const std::string& name) const {
    std::vector<GameObject*> stack;
    for (auto it = m_roots.rbegin(); it != m_roots.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        if (!g->m_activeSelf || g->IsDestroying()) continue;
        if (g->m_name == name) return g;
        for (auto it = g->m_children.rbegin(); it != g->m_children.rend(); ++it) stack.push_back(it->get());
    }
    return nullptr;
}

void World::LoadScene(const std::string& name) { m_pendingScene = name; }

bool World::LoadSceneNow(const std::string& name) {
    DrainGraveyard(SIZE_MAX);
    huge_pages::Refresh();  // the scene is built in heap asked for huge pages where it can be
    for (auto* s : m_systems) s->BeforeSceneUnload();
    std::vector<ObjectHandle> doomed;
    for (auto& r : m_roots)
        if (!r->m_dontDestroyOnLoad) doomed.push_back(r->Handle());
    for (ObjectHandle h : doomed)
        if (auto* go = static_cast<GameObject*>(HandleTable::Resolve(h))) DestroyNow(go);
    if (!m_sceneBuilder) {
        LogError("Scene '" + name + "' cannot be loaded: no scene loader is set");
        return false;
    }
    bool ok = false;
    try {
        ok = m_sceneBuilder(*this, name);
    } catch (const std::exception& e) {
        LogError(std::string("Scene '") + name + "' cannot be loaded: " + e.what());
        ok = false;
    }
    if (ok) m_sceneName = name;
    return ok;
}

void World::AddSystem(WorldSystem* system) {
    if (std::find(m_systems.begin(), m_systems.end(), system) == m_systems.end()) {
        m_systems.push_back(system);
        ForgetSystems();
    }
}

void World::RemoveSystem(WorldSystem* system) {
    m_systems.erase(std::remove(m_systems.begin(), m_systems.end(), system), m_systems.end());
    ForgetSystems();
}

size_t World::NextSystemSlot() {
    static std::atomic<size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void World::RememberSystem(size_t slot, void* system) const {
    if (slot >= m_systemCache.size()) m_systemCache.resize(slot + 1);
    m_systemCache[slot] = {true, system};
}

void World::CompactComponents() {
    m_components.erase(std::remove_if(m_components.begin(), m_components.end(),
                                      [](ObjectHandle h) { return HandleTable::Resolve(h) == nullptr; }),
                       m_components.end());
    m_deadComponents = 0;
}

Component* World::Live(const ActiveEntry& e) {
    auto* c = static_cast<Component*>(HandleTable::Resolve(e.handle));
    if (!c || !c->m_enableCalled || c->m_enableSerial != e.serial || c->IsDestroying()) return nullptr;
    return c;
}

size_t World::activeComponentCount() const {
    return m_enabledCount;
}

void World::CompactPassLists() {
    auto stale = [](const ActiveEntry& e) { return !Live(e); };
    auto due = [](size_t staleCount, size_t size) { return staleCount > 32 && staleCount * 2 > size; };
    if (due(m_staleUpdate, m_update.size())) {
        std::erase_if(m_update, stale);
        m_staleUpdate = 0;
    }
    if (due(m_staleLateUpdate, m_lateUpdate.size())) {
        std::erase_if(m_lateUpdate, stale);
        m_staleLateUpdate = 0;
    }
}

void World::PruneStartQueue() {
    // A live entry that has not started stays, also one not yet awoken: it is tried again next frame.
    std::erase_if(m_startQueue, [](const ActiveEntry& e) {
        Component* c = Live(e);
        return !c || c->m_started;
    });
}

void World::RunPass(const std::vector<ActiveEntry>& list, void (Component::*hook)(), const char* what) {
    // Walks the entries present when the pass begins. What is enabled during the pass is appended
    // (and may move the storage, hence the index) and joins in the next one; what is disabled or
    // destroyed fails Live at once. Nothing leaves a list while a pass runs.
    const size_t count = list.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = Live(list[i]);
        if (!c || !c->m_started) continue;
        Safe(c, what, [c, hook] { (c->*hook)(); });
    }
}

void World::Tick(const FrameInput& input) {
    struct DepthGuard {
        int& depth;
        ~DepthGuard() { --depth; }
    } depthGuard{++m_tickDepth};
    const bool outermost = m_tickDepth == 1;
    const float dt = input.dt;
    Time::BeginFrame(dt, input.realDt < 0 ? dt : input.realDt);
    // 1. input
    Input::BeginFrame(input.pointer);
    for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->RoutePointer(Input::RoutedFrame());
    // 2. Start, for what was enabled before this pass and has not started yet
    const size_t startCount = m_startQueue.size();
    for (size_t i = 0; i < startCount; ++i) {
        Component* c = Live(m_startQueue[i]);
        if (!c || c->m_started || !c->m_awoken) continue;
        c->m_started = true;
        Safe(c, "Start", [c] { c->Start(); });
    }
    if (outermost) PruneStartQueue();
    // 3. physics and contacts
    for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->Physics(dt);
    // 4. Update
    RunPass(m_update, &Component::Update, "Update");
    // 5. staged tasks (time and frame waits)
    m_tasks.ResumeTimed();
    // 6. tweens and animators
    for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->Animate(dt);
    // 7. LateUpdate
    RunPass(m_lateUpdate, &Component::LateUpdate, "LateUpdate");
    // 8. rendering
    if (m_rendering)
        for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->Render();
    // 9. end-of-frame tasks
    m_tasks.ResumeEndOfFrame();
    // 10. deferred destruction (what earlier frames buried is freed a few objects a frame), then
    // a requested scene load
    DrainGraveyard(kGraveyardBudget);
    ProcessDestroyQueue();
    if (!m_pendingScene.empty()) {
        std::string name = std::move(m_pendingScene);
        m_pendingScene.clear();
        LoadSceneNow(name);
    }
    if (m_deadComponents > 64 && m_deadComponents * 2 > m_components.size()) CompactComponents();
    if (!outermost) return;  // a Tick run from inside a pass: the outer pass still walks the lists
    CompactPassLists();
}

}  // namespace td
