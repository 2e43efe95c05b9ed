/*
 * Tells WAV from Ogg by the first four bytes, then walks the chunks or pages by their stated sizes
 * to fill a SoundInfo. A WAV's length comes from its data chunk or fact count, an Ogg's from the
 * last granule position of its first stream. Failures go through Fail, which stores the reason if
 * the caller gave a string and returns an empty optional. The Le helpers check no bounds, so the
 * readers test the remaining size before calling them.
 */
#include "engine/audio/sound_info.h"

#include <cstring>

namespace td {
namespace {

// Assembled byte by byte, so neither the host's byte order nor the alignment of p matters.
uint32_t Le32(const char* p) {
    auto b = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
uint16_t Le16(const char* p) {
    auto b = reinterpret_cast<const unsigned char*>(p);
    return uint16_t(b[0] | b[1] << 8);
}
uint64_t Le64(const char* p) {
    return uint64_t(Le32(p)) | uint64_t(Le32(p + 4)) << 32;
}

std::optional<SoundInfo> Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return std::nullopt;
}

std::optional<SoundInfo> ReadWav(std::string_view b, std::string* error) {
    if (b.size() < 12 || b.substr(8, 4) != "WAVE") return Fail(error, "not a WAVE file");
    SoundInfo info;
    info.container = "wav";
    uint16_t formatTag = 0, blockAlign = 0;
    uint32_t byteRate = 0;
    bool haveFmt = false, haveData = false, haveFact = false;
    uint64_t dataSize = 0, factFrames = 0;
    size_t pos = 12;
    while (pos + 8 <= b.size()) {
        std::string_view id = b.substr(pos, 4);
        uint64_t size = Le32(b.data() + pos + 4);
        size_t body = pos + 8;
        uint64_t available = b.size() - body;
        if (id == "fmt ") {
            if (size < 16 || available < 16) return Fail(error, "WAV format chunk is too short");
            formatTag = Le16(b.data() + body);
            info.channels = Le16(b.data() + body + 2);
            info.frequency = int(Le32(b.data() + body + 4));
            byteRate = Le32(b.data() + body + 8);
            blockAlign = Le16(b.data() + body + 12);
            haveFmt = true;
        } else if (id == "fact" && available >= 4) {
            factFrames = Le32(b.data() + body);
            haveFact = true;
        } else if (id == "data") {
            // A data chunk cut short (or one that claims more than the file holds) counts as
            // what is actually there.
            dataSize = size < available ? size : available;
            haveData = true;
        }
        // A chunk that reaches or passes the end is the last one. Beyond this test size is less
        // than what is left, so the next pos stays within the file. Bodies are padded to an even
        // length: 5 bytes at offset 20 put the next header at 26.
        if (size >= available) break;
        pos = body + size + (size & 1);
    }
    if (!haveFmt) return Fail(error, "WAV file has no format chunk");
    if (!haveData) return Fail(error, "WAV file has no data chunk");
    if (info.channels <= 0 || info.frequency <= 0) return Fail(error, "WAV file has no channels or no rate");
    const bool linear =
        formatTag == 1 || formatTag == 3 || formatTag == 6 || formatTag == 7 || formatTag == 0xFFFE;
    // With these tags a block is one frame: 176400 data bytes at blockAlign 4 make 44100 frames.
    // Otherwise the fact count is used, and failing that an estimate: 8000 bytes at 4000 bytes per
    // second and 8000 Hz give 16000 frames.
    if (linear && blockAlign > 0)
        info.frames = dataSize / blockAlign;
    else if (haveFact)
        info.frames = factFrames;
    else if (byteRate > 0)
        info.frames = dataSize * uint64_t(info.frequency) / byteRate;
    else
        return Fail(error, "WAV file gives no way to tell its length");
    return info;
}

std::optional<SoundInfo> ReadOgg(std::string_view b, std::string* error) {
    SoundInfo info;
    info.container = "ogg";
    bool opus = false, firstPage = true;
    uint32_t serial = 0;
    uint64_t preSkip = 0, lastGranule = 0;
    bool haveGranule = false;
    size_t pos = 0;
    while (pos + 27 <= b.size()) {
        if (b.substr(pos, 4) != "OggS") return Fail(error, "broken Ogg page");
        const char* h = b.data() + pos;
        uint64_t granule = Le64(h + 6);
        uint32_t pageSerial = Le32(h + 14);
        int segments = static_cast<unsigned char>(h[26]);
        // A header cut off by the end of the file ends the walk, and the pages read so far still
        // count.
        if (pos + 27 + size_t(segments) > b.size()) break;
        size_t bodySize = 0;
        // The body size is the sum of the segment table's bytes, so 255, 255 and 10 mean 520.
        for (int i = 0; i < segments; ++i) bodySize += static_cast<unsigned char>(h[27 + i]);
        size_t body = pos + 27 + size_t(segments);
        if (firstPage) {
            std::string_view packet = b.substr(body, bodySize);
            serial = pageSerial;
            if (packet.size() >= 16 && packet.substr(0, 7) == "\x01vorbis") {
                info.channels = static_cast<unsigned char>(packet[11]);
                info.frequency = int(Le32(packet.data() + 12));
            } else if (packet.size() >= 19 && packet.substr(0, 8) == "OpusHead") {
                opus = true;
                info.channels = static_cast<unsigned char>(packet[9]);
                preSkip = Le16(packet.data() + 10);
                info.frequency = 48000;  // Opus granule positions always count 48 kHz frames
            } else {
                return Fail(error, "Ogg stream is neither Vorbis nor Opus");
            }
            firstPage = false;
        }
        // Pages of other streams do not count, nor does an all-ones position, which marks a page
        // where no packet ends.
        if (pageSerial == serial && granule != ~uint64_t(0)) {
            lastGranule = granule;
            haveGranule = true;
        }
        pos = body + bodySize;
    }
    if (firstPage) return Fail(error, "Ogg file has no pages");
    if (info.channels <= 0 || info.frequency <= 0)
        return Fail(error, "Ogg stream has no channels or no rate");
    // Opus positions include the pre-skip: 48312 with a pre-skip of 312 leaves 48000 frames, one
    // second. A position not above the pre-skip gives 0, since the unsigned subtraction would
    // wrap.
    if (haveGranule) info.frames = opus ? (lastGranule > preSkip ? lastGranule - preSkip : 0) : lastGranule;
    return info;
}

}  // namespace

std::optional<SoundInfo> ReadSoundInfo(std::string_view bytes, std::string* error) {
    if (bytes.size() >= 4 && bytes.substr(0, 4) == "RIFF") return ReadWav(bytes, error);
    if (bytes.size() >= 4 && bytes.substr(0, 4) == "OggS") return ReadOgg(bytes, error);
    return Fail(error, "not a WAV or Ogg file");
}

}  // namespace td
