// Pooled_BehaviorUnit: a pooled unit that is a component on a scene object (effect items, the
// road). It keeps its pool state and a weak link to the list that owns it; restore() puts it
// back there. A subclass that overrides restore() calls this one.
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include <memory>

#include "engine/core/gameobject.h"
#include "engine/core/ref.h"
#include "game/frame/base_behavior.h"
#include "game/frame/pool_unit_list.h"

namespace td {

class Pooled_BehaviorUnit : public BaseBehavior, public Pool_Unit {
    TD_COMPONENT(Pooled_BehaviorUnit, BaseBehavior)
  public:
    Pool_UnitState& state() override { return m_unitState; }
    // Kept when it is a list of component units; anything else clears the link.
    void setParentList(Pool_UnitListBase* parentList) override;
    void restore() override;
    Pool_UnitList<Pooled_BehaviorUnit>* parentList() const { return m_parentList.lock().get(); }

  protected:
    void OnInitFirst() override {}
    void OnInitSecond() override {}
    void OnUpdate() override {}

    Pool_UnitState m_unitState;
    std::weak_ptr<Pool_UnitList<Pooled_BehaviorUnit>> m_parentList;
};

// Component units are made on scene objects and held through Refs, so a unit destroyed by
// someone else reads as gone instead of dangling.
template <>
struct Pool_UnitMaker<Pooled_BehaviorUnit> {
    using Adopt = Pooled_BehaviorUnit* (*)(GameObject*);
    using Holder = Ref<Pooled_BehaviorUnit>;
    static Holder Hold(Pooled_BehaviorUnit* unit) { return Holder(unit); }
    static Pooled_BehaviorUnit* Get(const Holder& h) { return h.Alive() ? h.Get() : nullptr; }

    // The object's UT component, added when it has none.
    template <class UT>
    static Pooled_BehaviorUnit* AdoptAs(GameObject* go) {
        if (UT* existing = go->GetComponent<UT>()) return existing;
        return go->AddComponent<UT>();
    }
    template <class UT>
    static Pool_UnitKind<Pooled_BehaviorUnit> Kind() {
        return {typeid(UT), UT::StaticTypeName(), &AdoptAs<UT>};
    }
};

}  // namespace td
