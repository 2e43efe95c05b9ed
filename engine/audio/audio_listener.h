// AudioListener: the ears of the scene. Sounds are not placed in space, so the listener only
// marks where the game listens from and carries the master volume that scales every channel.
#pragma once
#include "engine/core/component.h"

namespace td {

class AudioListener : public Component {
    TD_COMPONENT(AudioListener, Component)

  public:
    // The master volume, 0..1 (values outside are limited); shared by the whole process.
    static float volume();
    static void SetVolume(float volume);
};

}  // namespace td
