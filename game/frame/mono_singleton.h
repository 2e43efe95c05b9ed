// MonoSingleton<T>: a component that is the one instance of its type, made on demand on a scene
// object of its own and kept across scene loads. The services, the ad wrappers, the level
// controller, the road builder, the UI root and the start-up component are built on it.
//
//     class UIRoot : public MonoSingleton<UIRoot> {
//         TD_COMPONENT(UIRoot, MonoSingleton<UIRoot>)
//     protected:
//         void Awake() override {
//             MonoSingleton::Awake();            // the creation step runs first
//             if (!IsSingletonInstance()) return;  // a duplicate: it is on its way out
//             ... own work ...
//         }
//     };
//
// A duplicate found in a loaded scene destroys itself (its scene object stays). The destruction
// is the engine's deferred one: the component reads as destroyed at once (GetComponent and Ref
// skip it) but its memory stays valid until the end of the frame, so the derived Awake that is
// still running on it is safe.
#pragma once
#include "engine/core/gameobject.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"  // singleton components are registered component types
#include "engine/core/world.h"

namespace td {

template <class T>
class MonoSingleton : public Component {
  public:
    // The live instance; when there is none (never made, or destroyed) a new scene object named
    // after T's type name gets a T, whose creation step runs at once.
    static T* Instance() {
        if (T* live = Existing()) return live;
        GameObject* go = GameObject::Create(T::StaticTypeName());
        T* made = go->AddComponent<T>();
        // The creation step normally stored it; a T whose Awake skipped the base step still
        // becomes the instance rather than leaving callers with nothing.
        if (!_instance.Alive()) _instance = Ref<T>(made);
        return _instance.Get();
    }
    // The live instance without making one; nullptr when there is none.
    static T* Existing() { return _instance.Alive() ? _instance.Get() : nullptr; }

    // True when this component is the singleton (false for a duplicate that removed itself).
    bool IsSingletonInstance() const { return _instance.Alive() && _instance.Get() == this; }

  protected:
    // The creation step; derived components run it first.
    void Awake() override {
        if (!_instance.Alive()) {
            _instance = Ref<T>(static_cast<T*>(this));
            World::Current().DontDestroyOnLoad(gameObject());
            gameObject()->SetName(TypeName());
        } else if (_instance.Get() != this) {
            World::Current().Destroy(this);
        }
    }

  private:
    static inline Ref<T> _instance;
};

}  // namespace td
