/*
 * Makes the game's sound and vibration parts known to the component registry, the managers and the
 * state dump in a single call.
 */
#include "game/audio/install.h"

#include "engine/core/field_codecs.h"
#include "engine/core/reflect.h"
#include "game/audio/audio_manager.h"
#include "game/audio/sound.h"
#include "game/audio/vibrator.h"
#include "game/frame/manager_base.h"

namespace td {

void InstallGameAudioComponents() {
    ComponentRegistry::Add<Vibrator>();
    ComponentRegistry::Add<Sound>();
    AddManager<AudioManager>("AudioManager");
    AddVibrationService();
    AddGameAudioStateDump();
}

}  // namespace td
