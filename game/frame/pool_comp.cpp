/*
 * Creates pooled scene units and moves them between two parent transforms. A unit list
 * instantiates its template or makes an empty object, adopts a unit on it and initialises it. It
 * forwards pool changes to the pool component, which picks the parent from the unit's state.
 */
#include "game/frame/pool_comp.h"

#include <string>

#include "engine/core/field_codecs.h"
#include "engine/core/world.h"
#include "game/frame/comp_util.h"

namespace td {

void Pool_UnitList_Comp::setPool(Pool_Comp* pool) {
    m_pool = Ref<Pool_Comp>(pool);
}

Pooled_BehaviorUnit* Pool_UnitList_Comp::createNewUnit(const Pool_UnitKind<Pooled_BehaviorUnit>& kind) {
    GameObject* original = nullptr;
    // The pointer form of any_cast gives null on a type mismatch, so both template forms can be
    // tried in turn. A destroyed or unset template falls through to an empty object.
    if (const auto* ref = std::any_cast<Ref<GameObject>>(&m_template))
        original = ref->Alive() ? ref->Get() : nullptr;
    else if (const auto* raw = std::any_cast<GameObject*>(&m_template))
        original = *raw;

    GameObject* go = original ? World::Current().Instantiate(original) : GameObject::Create(kind.name);
    if (!go) return nullptr;
    go->SetName(go->name() + "_" + std::to_string(m_createdNum));
    Pooled_BehaviorUnit* unit = kind.adopt(go);
    if (!unit) return nullptr;
    unit->DoInit(InitState::SecondInited);
    return unit;
}

void Pool_UnitList_Comp::OnUnitChangePool(Pooled_BehaviorUnit* unit) {
    if (Pool_Comp* pool = m_pool.Get()) pool->OnUnitChangePool(unit);
}

void Pool_Comp::OnInitFirst() {
    // Parents already set are kept as they are; only missing ones are made.
    if (!m_work) m_work = Ref<Transform>(CompUtil::Create(transform(), "work"));
    if (!m_idle) {
        Transform* idle = CompUtil::Create(transform(), "idle");
        idle->gameObject()->SetActive(false);
        m_idle = Ref<Transform>(idle);
    }
}

std::shared_ptr<Pool_UnitList_Comp> Pool_Comp::createNewUnitList(std::type_index) {
    auto list = std::make_shared<Pool_UnitList_Comp>();
    list->setPool(this);
    return list;
}

void Pool_Comp::OnUnitChangePool(Pooled_BehaviorUnit* unit) {
    if (!unit) return;
    // Any state other than Work goes under the idle parent.
    Transform* parent = unit->state().InPool == Pool_Type::Work ? m_work.Get() : m_idle.Get();
    unit->transform()->SetParent(parent, true);
}

}  // namespace td
