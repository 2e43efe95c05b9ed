// NpcYaoBaiChui: a group of swinging hammers. On its first frame it collects the animator of each
// child (in child order) and starts them one after another: the first swing 0.05 s after the first
// frame, every next one 0.1 s later. The swing is the animator state "YaoBaiChui".
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/task.h"

namespace td {

class NpcYaoBaiChui : public Component {
    TD_COMPONENT(NpcYaoBaiChui, Component)
  public:
    static constexpr float kFirstDelay = 0.05f;
    static constexpr float kStagger = 0.1f;

    std::vector<Ref<Animator>> m_yaoBaiChuiAnimator;

    void Start() override;

  private:
    Task StartSwings();
};

}  // namespace td
