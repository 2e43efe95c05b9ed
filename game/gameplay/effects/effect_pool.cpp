/*
 * Hands out pooled effect items by template index. CreateOne checks the index and the template,
 * gets the pool object named after that template, sets it up under this component and takes one
 * unit from it. DesObjAll restores the items found on the objects in createEffectList, skipping
 * references that are gone.
 */
#include "game/gameplay/effects/effect_pool.h"

#include <string>

#include "engine/core/field_codecs.h"
#include "engine/core/log.h"
#include "game/frame/singletons.h"
#include "game/gameplay/effects/effect_item.h"

namespace td {

void EffectPool::OnInitFirst() {
    _instance = Ref<EffectPool>(this);
}

EffectItem* EffectPool::CreateOne(const glm::vec3& target, int index) {
    if (index < 0 || size_t(index) >= effectList.size()) {
        LogError("EffectPool.CreateOne: no effect template at index " + std::to_string(index) +
                 " (the list has " + std::to_string(effectList.size()) + ")");
        return nullptr;
    }
    GameObject* tmpl = effectList[size_t(index)].Get();
    if (!tmpl) {
        LogError("EffectPool.CreateOne: the effect template at index " + std::to_string(index) + " is gone");
        return nullptr;
    }
    Pool_Comp* pool = Singletons::Get<Pool_Comp>("Pool_" + tmpl->name());
    if (!pool) return nullptr;
    effectPool = Ref<Pool_Comp>(pool);
    pool->getList<EffectItem>()->setTemplate(Ref<GameObject>(tmpl));
    Transform* poolTransform = pool->transform();
    // Parent first, then the local values: they are relative to the parent, so the pool sits
    // exactly on this object.
    poolTransform->SetParent(transform(), false);
    poolTransform->SetLocalPosition(glm::vec3(0));
    poolTransform->SetLocalScale(glm::vec3(1));

    EffectItem* item = pool->takeUnit<EffectItem>();
    if (!item) return nullptr;
    item->gameObject()->SetActive(true);
    // A reused item still has its last place and scale, so both are written again.
    item->transform()->SetPosition(target);
    item->transform()->SetLocalScale(glm::vec3(1));
    return item;
}

void EffectPool::DesObjAll() {
    for (auto& ref : createEffectList)
        if (GameObject* go = ref.Get())
            if (auto* item = go->GetComponent<EffectItem>()) item->restore();
    createEffectList = {};
}

}  // namespace td
