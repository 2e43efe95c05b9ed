// Reads the format and the length of a sound file (WAV, or Ogg with Vorbis or Opus inside) from
// its headers, without decoding a single sample. The mixer-less audio backend uses it so that
// sources keep track of how long their clips play even where no sound can be heard, and clips
// report their original rate and channel count whichever backend decoded them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace td {

struct SoundInfo {
    std::string container;  // "wav" or "ogg"
    int frequency = 0;      // sample frames per second
    int channels = 0;
    uint64_t frames = 0;  // sample frames in the whole sound
    double length() const { return frequency > 0 ? double(frames) / frequency : 0.0; }
};

// The format and length of the sound in bytes; nothing (with the reason in error) when the bytes
// are not a WAV or Ogg file this reader understands.
std::optional<SoundInfo> ReadSoundInfo(std::string_view bytes, std::string* error = nullptr);

}  // namespace td
