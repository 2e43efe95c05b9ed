// KissCry: lets a character's animation events play sounds. BFYX(name) plays the effect sound name
// through the audio manager while the player's sound switch is on; K() and C() are event targets
// that do nothing.
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include <string>

#include "engine/core/reflect.h"

namespace td {

class KissCry : public Component {
    TD_COMPONENT(KissCry, Component)
  public:
    void BFYX(const std::string& name);
    void K() {}
    void C() {}

    bool InvokeEventMethod(const std::string& method, const EventArg& arg) override;
};

}  // namespace td
