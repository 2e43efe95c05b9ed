/*
 * Maps the engine's creation and first-frame steps onto two initialisation phases and holds back
 * the per-frame hook until both are done.
 */
#include "game/frame/base_behavior.h"

namespace td {

void BaseBehavior::Awake() {
    m_transform = transform();
    DoInit(InitState::FirstInited);
}

void BaseBehavior::Start() {
    DoInit(InitState::SecondInited);
}

void BaseBehavior::Update() {
    if (m_initState == InitState::SecondInited) OnUpdate();
}

// From NothingInited with target SecondInited both blocks run in turn; a target already reached
// runs neither.
void BaseBehavior::DoInit(InitState targetState) {
    if (m_initState == InitState::NothingInited && targetState > m_initState) {
        OnInitFirst();
        m_initState = InitState::FirstInited;
    }
    if (m_initState == InitState::FirstInited && targetState > m_initState) {
        OnInitSecond();
        m_initState = InitState::SecondInited;
    }
}

}  // namespace td
