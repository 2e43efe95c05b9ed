// Pool_Comp: the component pool. Its object holds two children, "work" and "idle" (made at
// creation unless set in the scene; a made "idle" is inactive), and every unit is parented under
// the one that matches its state, keeping its world pose. So idle units vanish from the scene and
// handed-out ones appear without being activated one by one.
//
//     Pool_Comp* pool = Singletons::Get<Pool_Comp>("Pool_" + tmpl->name());
//     pool->getList<EffectItem>()->setTemplate(Ref<GameObject>(tmpl));
//     EffectItem* item = pool->takeUnit<EffectItem>();
#pragma once
#include <memory>
#include <typeindex>

#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "game/frame/pool_base.h"
#include "game/frame/pooled_behavior_unit.h"

namespace td {

class Pool_Comp;

// The list of component units. Its template is a scene object or template object, given to
// setTemplate as a Ref<GameObject> or a GameObject*; without one, a unit is a new empty object
// named after its type. Each made object gets "_<number>" appended, counting from 0.
class Pool_UnitList_Comp : public Pool_UnitList<Pooled_BehaviorUnit> {
  public:
    void setPool(Pool_Comp* pool);

  protected:
    Pooled_BehaviorUnit* createNewUnit(const Pool_UnitKind<Pooled_BehaviorUnit>& kind) override;
    void OnUnitChangePool(Pooled_BehaviorUnit* unit) override;

    Ref<Pool_Comp> m_pool;
};

using Pool_CompBase = Pool_Base<Pooled_BehaviorUnit, Pool_UnitList_Comp>;

class Pool_Comp : public Pool_CompBase {
    TD_COMPONENT(Pool_Comp, Pool_CompBase)
  public:
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("m_work", &Pool_Comp::m_work)("m_idle", &Pool_Comp::m_idle);
    }

    // Re-parents the unit under "work" or "idle" by its state, keeping its world pose.
    void OnUnitChangePool(Pooled_BehaviorUnit* unit);

    Transform* work() const { return m_work.Get(); }
    Transform* idle() const { return m_idle.Get(); }

    // Parent of the working units.
    Ref<Transform> m_work;

  protected:
    void OnInitFirst() override;
    std::shared_ptr<Pool_UnitList_Comp> createNewUnitList(std::type_index unitType) override;

    // Parent of the idle units.
    Ref<Transform> m_idle;
};

}  // namespace td
