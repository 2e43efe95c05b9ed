// EffectPool: a scene component that hands out effect items from the object pools. Each template
// of `effectList` gets its own pool object "Pool_<template name>" from the singleton registry,
// placed under this component's object; the items return themselves 2 s after they were taken
// (EffectItem). The game's own effects go through the EffectManager; this is the scene-level
// alternative for content that wants pooled items.
#pragma once
#include <glm/vec3.hpp>
#include <vector>

#include "engine/core/gameobject.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "game/frame/base_behavior.h"
#include "game/frame/pool_comp.h"

namespace td {

class EffectItem;

class EffectPool : public BaseBehavior {
    TD_COMPONENT(EffectPool, BaseBehavior)
  public:
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("effectList", &EffectPool::effectList)("effectPool", &EffectPool::effectPool)(
            "createEffectList", &EffectPool::createEffectList);
    }

    // The last EffectPool that ran its first init phase; nullptr when none is alive.
    static EffectPool* Instance() { return _instance.Alive() ? _instance.Get() : nullptr; }

    // Effect templates, set in the scene.
    std::vector<Ref<GameObject>> effectList;
    // The pool used by the last CreateOne.
    Ref<Pool_Comp> effectPool;
    // Objects whose effect items DesObjAll returns.
    std::vector<Ref<GameObject>> createEffectList;

    // An item of template effectList[index] at world position target; nullptr (logged) for an index
    // outside the list or a template that is gone.
    EffectItem* CreateOne(const glm::vec3& target, int index);
    // Returns the item of every object in createEffectList to its pool and empties the list.
    void DesObjAll();

  protected:
    void OnInitFirst() override;
    void OnInitSecond() override {}
    void OnUpdate() override {}

  private:
    static inline Ref<EffectPool> _instance;
};

}  // namespace td
