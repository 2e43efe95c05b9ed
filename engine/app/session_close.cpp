#include "engine/app/session_close.h"

#include <thread>

#include "engine/audio/audio_mixer.h"
#include "engine/core/log.h"
#include "engine/prefs/player_prefs.h"

namespace td {

void CloseAudioAndStores() {
#ifdef __EMSCRIPTEN__
    // The browser build has no threads: one after the other.
    AudioMixer::Shutdown();
    PlayerPrefs::Close();
#else
    // Only SDL's audio calls run on the other thread; nothing else uses the mixer any more.
    std::thread audio([] { AudioMixer::Shutdown(); });
    PlayerPrefs::Close();
    audio.join();
#endif
    logging::Flush();
}

}  // namespace td
