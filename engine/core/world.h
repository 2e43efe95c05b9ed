// World: the running scene, the template space, the staged-task scheduler and the frame loop.
// One World is current at a time (tests make their own). The scene structure never changes
// while it is being walked: destruction is deferred to the end of the frame and walks go over
// snapshots of handles (a frame pass walks its list only as far as it reached when it began).
//
// Frame order of Tick(input):
//  1 the frame's time and pointer take effect   2 Start   3 physics step + contact callbacks   4 Update
//  5 timed/frame tasks resume   6 tweens and animators   7 LateUpdate   8 render
//  9 end-of-frame tasks resume   10 deferred destruction, then a requested scene load
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/frame_input.h"
#include "engine/core/gameobject.h"
#include "engine/core/input.h"
#include "engine/core/task.h"

namespace td {

// Engine subsystems (physics, animation, rendering) plug into the frame loop through this.
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    // Step 1, right after the pointer is sampled: a system may take the press (the UI does) and
    // hide it from what reads Input afterwards.
    virtual void RoutePointer(PointerFrame& /*frame*/) {}
    virtual void Physics(float /*dt*/) {}   // step 3
    virtual void Animate(float /*dt*/) {}   // step 6
    virtual void Render() {}                // step 8
    virtual void BeforeSceneUnload() {}
};

class World {
public:
    World();
    ~World();
    static World& Current();
    static World* CurrentOrNull();

    // Objects.
    GameObject* CreateObject(const std::string& name, Transform* parent = nullptr);
    // A new object in the template space (never runs); used by asset importers.
    GameObject* CreateTemplateObject(const std::string& name, Transform* parent = nullptr);
    // Deep copy of a template or a live object, references inside remapped to the copy.
    GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr, bool worldPositionStays = false);
    GameObject* Instantiate(const GameObject* original, const glm::vec3& position, const glm::quat& rotation,
                            Transform* parent = nullptr);
    template <class T>
    T* Instantiate(const T* component, Transform* parent = nullptr) {
        GameObject* copy = Instantiate(component->gameObject(), parent);
        return copy ? copy->template GetComponent<T>() : nullptr;
    }
    // A copy that stays in the template space (under a template-space parent, or as a template
    // root): nothing wakes up. Importers use it to nest templates.
    GameObject* CloneDetached(const GameObject* original, Transform* templateParent = nullptr);
    // Deferred to the end of the frame (or after delay seconds of game time).
    void Destroy(Object* obj, float delay = 0);
    void DestroyImmediate(Object* obj);
    void DontDestroyOnLoad(GameObject* go);

    const std::vector<std::unique_ptr<GameObject>>& roots() const { return m_roots; }
    GameObject* Find(const std::string& name) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (auto& r : m_roots)
            if (auto* t = r->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto& r : m_roots) r->GetComponentsInChildren<T>(out, includeInactive);
        return out;
    }

    // Scenes: a load requested now happens at the end of the frame.
    using SceneBuilder = std::function<bool(World&, const std::string& name)>;
    void SetSceneBuilder(SceneBuilder builder) { m_sceneBuilder = std::move(builder); }
    void LoadScene(const std::string& name);
    // Replaces the scene at once (start-up and tests). Returns false when it cannot be built.
    bool LoadSceneNow(const std::string& name);
    const std::string& activeSceneName() const { return m_sceneName; }
    void SetActiveSceneName(const std::string& n) { m_sceneName = n; }
    bool pendingSceneLoad() const { return !m_pendingScene.empty(); }
    // Moves a built (template-space) hierarchy into the scene as a root and activates it.
    void AddToScene(GameObject* templateSpaceRoot);

    // Frame loop: one frame on the host's input.
    void Tick(const FrameInput& input);
    // One frame of dt seconds whose pointer is sampled from Input::source() (tests, the level
    // runner).
    void Tick(float dt, float realDt = -1) { Tick(FrameInput::Sample(dt, realDt, Input::source())); }
    void AddSystem(WorldSystem* system);
    void RemoveSystem(WorldSystem* system);
    // The first system that is a T, in the order they were added (nullptr if none). The answer
    // is kept per type until a system is added or removed: components ask for theirs every time
    // they are enabled (a formation of figures joining the physics world asks hundreds of times),
    // and the scan casts every system.
    template <class T>
    T* GetSystem() const {
        const size_t slot = SystemSlot<T>();
        if (slot < m_systemCache.size() && m_systemCache[slot].known) return static_cast<T*>(m_systemCache[slot].system);
        T* found = nullptr;
        for (auto* s : m_systems)
            if (auto* t = dynamic_cast<T*>(s)) {
                found = t;
                break;
            }
        RememberSystem(slot, found);
        return found;
    }
    // Systems owned by the world (created by their modules on first use).
    template <class T>
    T& OwnSystem() {
        if (auto* s = GetSystem<T>()) return *s;
        auto p = std::make_unique<T>(*this);
        T* raw = p.get();
        m_ownedSystems.push_back(std::move(p));
        AddSystem(raw);
        return *raw;
    }
    TaskScheduler& tasks() { return m_tasks; }
    bool renderingEnabled() const { return m_rendering; }
    void SetRenderingEnabled(bool on) { m_rendering = on; }

    // Lifecycle plumbing used by GameObject and Component.
    void OnComponentAttached(Component* c);
    void Propagate(GameObject* go, bool active);
    void CallEnable(Component* c);
    void CallDisable(Component* c);
    // Calls fn on c; an exception is logged with c's name and swallowed.
    template <class F>
    static void Safe(Component* c, const char* what, F&& fn);
    static void ReportException(const Component* c, const char* what, const char* message);

    // Moves go under newParent (nullptr = a root of go's space), keeping local values.
    void Reparent(GameObject* go, GameObject* newParent);

    // Every component in creation order (snapshot of handles, may contain dead ones).
    const std::vector<ObjectHandle>& allComponents() const { return m_components; }
    // How many components are enabled on active objects; the frame walks only these, so pooled
    // objects waiting inactive cost nothing.
    size_t activeComponentCount() const;
    // Destroyed objects whose memory is still to be freed (see m_graveyard).
    size_t buriedCount() const { return m_graveyard.size() - m_graveyardHead; }
    // How many buried objects each frame frees.
    static constexpr size_t kGraveyardBudget = 4;

private:
    // One slot per system type asked for, numbered on first use (the same in every world).
    static size_t NextSystemSlot();
    template <class T>
    static size_t SystemSlot() {
        static const size_t slot = NextSystemSlot();
        return slot;
    }
    struct CachedSystem {
        bool known = false;
        void* system = nullptr;  // the T* found for the slot's type (nullptr: none)
    };
    void RememberSystem(size_t slot, void* system) const;
    void ForgetSystems() { m_systemCache.clear(); }
    static void MarkDestroying(GameObject* go);
    // bury: the object's memory goes to the graveyard instead of being freed at once.
    void DestroyNow(GameObject* go, bool bury = false);
    void DestroyComponentNow(Component* c);
    // The rest of a torn-down hierarchy: its handles are released here, in the order its
    // destructors would release them, and its objects wait in the graveyard in the order they
    // would have been freed.
    void Bury(std::unique_ptr<GameObject> go);
    // Frees up to `budget` buried objects, oldest first (all of them for SIZE_MAX).
    void DrainGraveyard(size_t budget);
    void TearDown(GameObject* go, bool wasActive);
    void ProcessDestroyQueue();
    void SetInScene(GameObject* go, bool inScene);
    std::unique_ptr<GameObject> Detach(GameObject* go);
    void CompactComponents();

    std::vector<std::unique_ptr<GameObject>> m_roots;
    std::vector<std::unique_ptr<GameObject>> m_templates;
    std::vector<ObjectHandle> m_components;
    size_t m_deadComponents = 0;
    // What Propagate walks (an object's components, then its children), one stretch per level
    // on top of the ones it is walking beneath: showing or hiding an effect or a figure (a few
    // every frame at a pushing plate) makes no lists of its own.
    std::vector<ObjectHandle> m_propagateStack;
    struct ActiveEntry {
        ObjectHandle handle;
        uint32_t serial;
    };
    // The frame passes walk lists of their own, each in the order components became enabled:
    // CallEnable appends to all that apply at once, and entries leave only when stale (or, from
    // the start queue, once started), never while a pass runs. A list is compacted when half of
    // it is stale; each on its own, so no frame pays for a whole crowd's worth of lists.
    std::vector<ActiveEntry> m_startQueue;  // enabled but not yet started
    std::vector<ActiveEntry> m_update;      // of types that override Update
    std::vector<ActiveEntry> m_lateUpdate;  // of types that override LateUpdate
    size_t m_enabledCount = 0;              // components between OnEnable and OnDisable
    size_t m_staleUpdate = 0, m_staleLateUpdate = 0;
    int m_tickDepth = 0;  // lists are only pruned by the outermost Tick
    static Component* Live(const ActiveEntry& e);
    void CompactPassLists();
    void PruneStartQueue();
    void RunPass(const std::vector<ActiveEntry>& list, void (Component::*hook)(), const char* what);
    struct Pending {
        ObjectHandle handle;
        double time;
    };
    std::vector<Pending> m_destroyQueue;
    // Objects destroyed at the end of a frame are torn down and unreachable at once (handles
    // null, callbacks run, out of the hierarchy and every system), but their memory is freed a
    // few objects a frame afterwards: a gate row of some sixty objects freed on the frame the
    // player passes it cost that frame more than all the rest of its work, most of it waiting
    // on memory the run had not touched since the road was built. Drained whole before a scene
    // is replaced and when the world goes, while the systems their destructors name still exist.
    std::vector<std::unique_ptr<GameObject>> m_graveyard;
    size_t m_graveyardHead = 0;  // the next to free
    std::vector<WorldSystem*> m_systems;
    mutable std::vector<CachedSystem> m_systemCache;  // by SystemSlot; cleared when m_systems changes
    std::vector<std::unique_ptr<WorldSystem>> m_ownedSystems;
    TaskScheduler m_tasks;
    SceneBuilder m_sceneBuilder;
    std::string m_sceneName;
    std::string m_pendingScene;
    bool m_rendering = false;
    World* m_previous = nullptr;
    friend class GameObject;
    friend class Transform;
};

template <class F>
void World::Safe(Component* c, const char* what, F&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        ReportException(c, what, e.what());
    } catch (...) {
        ReportException(c, what, "unknown exception");
    }
}

// Unity-style shortcuts to the current world.
inline GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr) {
    return World::Current().Instantiate(original, parent);
}
inline void Destroy(Object* obj, float delay = 0) { World::Current().Destroy(obj, delay); }
inline void DestroyImmediate(Object* obj) { World::Current().DestroyImmediate(obj); }
inline void DontDestroyOnLoad(GameObject* go) { World::Current().DontDestroyOnLoad(go); }

}  // namespace td
