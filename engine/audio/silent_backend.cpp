/*
 * Fills a SoundData from the clip's headers alone, through ReadSoundInfo; bytes it cannot read
 * give nullptr, with the reason left in error.
 */
#include "engine/audio/audio_backend.h"
#include "engine/audio/sound_info.h"

namespace td {

std::unique_ptr<SoundData> SilentAudioBackend::Decode(std::string_view bytes, std::string& error) {
    auto info = ReadSoundInfo(bytes, &error);
    if (!info) return nullptr;
    auto data = std::make_unique<SoundData>();
    data->length = info->length();
    data->frequency = info->frequency;
    data->channels = info->channels;
    data->frames = int(info->frames);
    return data;
}

}  // namespace td
