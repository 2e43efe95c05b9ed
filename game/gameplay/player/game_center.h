// GameCenter: the level controller. CSH prepares a level (builds the road of the stored road
// level, shows and resets the player) and runs on its first frame and whenever the game screen
// restarts or advances the level; KSYX starts a run (state GameIng, the level-start analytics
// event, the player starts running). A scene singleton kept across scene loads.
//
// The level loop around a run: until the game screen with its start control and level-end panels
// drives it, a tap does what those controls will -- on the waiting level it starts the run; after
// a win it advances the level (stored and saved) and prepares the next road; after a loss it
// prepares the same road again. The tap is read in the frame (LateUpdate), so it runs inside the
// frame's exception guard and the same in the window and headless. A tap answers what was on
// screen when it came: when the state changed during the frame of the tap (the run just failed),
// the tap is not taken for the new state.
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include "game/frame/globals.h"
#include "game/frame/mono_singleton.h"

namespace td {

class GameCenter : public MonoSingleton<GameCenter> {
    TD_COMPONENT(GameCenter, MonoSingleton<GameCenter>)
  public:
    void CSH();
    void KSYX();

    // What a tap does for the current state (see above); nothing while a game view is open or
    // while the run is on.
    void Tap();
    // After a win: the next road level and shown level, stored and saved.
    void AdvanceLevel();

    void Start() override;
    void LateUpdate() override;

  protected:
    void Awake() override { MonoSingleton::Awake(); }

  private:
    GameType m_shownState = GameType::Stop;  // the state at the end of the last frame
};

}  // namespace td
