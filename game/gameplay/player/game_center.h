// GameCenter: the level controller. CSH prepares a level (builds the road of the stored road
// level, shows and resets the player) and runs on its first frame and whenever the game screen
// restarts or advances the level; KSYX starts a run (state GameIng, the level-start analytics
// event, the player starts running). A scene singleton kept across scene loads.
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include "game/frame/mono_singleton.h"

namespace td {

class GameCenter : public MonoSingleton<GameCenter> {
    TD_COMPONENT(GameCenter, MonoSingleton<GameCenter>)
  public:
    void CSH();
    void KSYX();

    void Start() override;

  protected:
    void Awake() override { MonoSingleton::Awake(); }
};

}  // namespace td
