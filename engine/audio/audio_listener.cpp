/*
 * Forwards the listener's volume calls to AudioMixer, which keeps and limits the one value.
 */
#include "engine/audio/audio_listener.h"

#include "engine/audio/audio_mixer.h"
#include "engine/core/field_codecs.h"

namespace td {

float AudioListener::volume() {
    return AudioMixer::masterVolume();
}
void AudioListener::SetVolume(float volume) {
    AudioMixer::SetMasterVolume(volume);
}

}  // namespace td
