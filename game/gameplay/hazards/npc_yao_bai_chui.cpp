/*
 * Collects animators from the direct children, then lets a coroutine play one state on them in
 * turn.
 */
#include "game/gameplay/hazards/npc_yao_bai_chui.h"

#include "engine/core/field_codecs.h"
#include "engine/core/gameobject.h"
#include "engine/core/transform.h"

namespace td {

void NpcYaoBaiChui::Start() {
    m_yaoBaiChuiAnimator.clear();
    Transform* t = transform();
    for (int i = 0; i < t->childCount(); ++i)
        if (auto* animator = t->GetChild(i)->gameObject()->GetComponent<Animator>())
            m_yaoBaiChuiAnimator.emplace_back(animator);
    StartCoroutine(StartSwings());
}

Task NpcYaoBaiChui::StartSwings() {
    co_await Wait(kFirstDelay);
    for (size_t i = 0; i < m_yaoBaiChuiAnimator.size(); ++i) {
        // A reference that no longer resolves is skipped, but its pause still passes.
        if (Animator* animator = m_yaoBaiChuiAnimator[i].Get()) animator->Play("YaoBaiChui");
        co_await Wait(kStagger);
    }
}

}  // namespace td
