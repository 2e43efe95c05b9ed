#include "engine/app/session_close.h"

#include <thread>

#include "engine/audio/audio_mixer.h"
#include "engine/core/log.h"
#include "engine/prefs/player_prefs.h"

namespace td {

void CloseAudioAndStores() {
    // Only SDL's audio calls run on the other thread; nothing else uses the mixer any more.
    std::thread audio([] { AudioMixer::Shutdown(); });
    PlayerPrefs::Close();
    audio.join();
    logging::Flush();
}

}  // namespace td
