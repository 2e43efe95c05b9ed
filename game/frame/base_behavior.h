// Behaviour bases with a two-phase initialisation that an owner (the object pool) can force
// before the engine would run it.
//
// BaseBehavior runs OnInitFirst() at creation (Awake) and OnInitSecond() on the first frame
// (Start), and calls OnUpdate() every frame only once both have run. DoInit(target) runs the
// missing phases up to target at once; each phase runs at most once, so the engine's own calls
// later find nothing left to do.
#pragma once
#include "engine/core/component.h"

namespace td {

enum class InitState : int { NothingInited = 0, FirstInited = 1, SecondInited = 2 };

// The three engine steps a behaviour builds on: creation, first frame, every frame. All empty.
class AbstractBehavior : public Component {
    TD_COMPONENT(AbstractBehavior, Component)
  public:
    void Awake() override {}
    void Start() override {}
    void Update() override {}
};

class BaseBehavior : public AbstractBehavior {
    TD_COMPONENT(BaseBehavior, AbstractBehavior)
  public:
    void Awake() override;
    void Start() override;
    void Update() override;

    // Runs the phases that are missing up to targetState.
    void DoInit(InitState targetState);
    InitState initState() const { return m_initState; }

  protected:
    virtual void OnInitFirst() = 0;
    virtual void OnInitSecond() = 0;
    virtual void OnUpdate() = 0;

    InitState m_initState = InitState::NothingInited;
    // The own transform, cached at creation (not saved with the scene).
    Transform* m_transform = nullptr;
};

}  // namespace td
