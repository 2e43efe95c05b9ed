/*
 * Checks that ReadSoundInfo takes the container, sample rate, channel count and frame count out of
 * a sound file's raw bytes, and that it gives no result but an error text for bytes it cannot use.
 * The WAV inputs are built in memory with MakeWav, some of them then cut short or given an extra
 * chunk; the Ogg input is a packaged asset read from disk. The tests open no mixer for this.
 */
#include "engine/audio/sound_info.h"

#include <gtest/gtest.h>

#include "engine/assets/asset_database.h"
#include "engine/audio/audio_test_support.h"

namespace td::test {
namespace {

struct WavCase {
    const char* what;
    std::string bytes;
    int frequency;
    int channels;
    uint64_t frames;
};

TEST(SoundInfo, ReadsWavFormatAndLength) {
    std::string odd = "LIST";  // an odd-sized chunk is padded to an even size before the next
    PutLe(odd, 3, 4);
    // The size field says 3 but four bytes follow; a reader that skips only 3 would start on the
    // pad byte and miss "data".
    odd += std::string("abc") + '\0';
    std::string truncated = MakeWav(1000);
    // The header still promises 2000 bytes of samples while 1500 remain, so the expected 750
    // frames come from the bytes present.
    truncated.resize(truncated.size() - 500);  // 250 frames of 16-bit mono cut off
    const WavCase cases[] = {
        {"mono 16-bit", MakeWav(11025), 22050, 1, 11025},
        {"stereo 8-bit", MakeWav(4410, 44100, 2, 8), 44100, 2, 4410},
        {"24-bit", MakeWav(480, 48000, 1, 24), 48000, 1, 480},
        {"chunk before data", MakeWav(100, 22050, 1, 16, odd), 22050, 1, 100},
        {"data cut short", truncated, 22050, 1, 750},
        {"empty", MakeWav(0), 22050, 1, 0},
    };
    for (const auto& c : cases) {
        std::string error;
        auto info = ReadSoundInfo(c.bytes, &error);
        ASSERT_TRUE(info) << c.what << ": " << error;
        EXPECT_EQ(info->container, "wav") << c.what;
        EXPECT_EQ(info->frequency, c.frequency) << c.what;
        EXPECT_EQ(info->channels, c.channels) << c.what;
        EXPECT_EQ(info->frames, c.frames) << c.what;
    }
    EXPECT_DOUBLE_EQ(ReadSoundInfo(MakeWav(11025))->length(), 0.5);
}

TEST(SoundInfo, RejectsWhatIsNotASound) {
    // 12 bytes of RIFF header, 8 of chunk header and 16 of format make the 36.
    std::string noData = MakeWav(10).substr(0, 36);  // header and format, no data chunk
    // The explicit length 12 in the RIFF case keeps the zero bytes, which would otherwise end the
    // text.
    const std::pair<const char*, std::string> cases[] = {
        {"", ""},
        {"text", "hello, this is not audio"},
        {"RIFF but not WAVE", std::string("RIFF\x04\0\0\0AVI ", 12)},
        {"no data chunk", noData},
        {"Ogg without a codec header", std::string("OggS") + std::string(40, '\0')},
    };
    for (const auto& [what, bytes] : cases) {
        std::string error;
        EXPECT_FALSE(ReadSoundInfo(bytes, &error)) << what;
        EXPECT_FALSE(error.empty()) << what;
    }
}

TEST(SoundInfo, ReadsOggVorbisLengthFromTheLastPage) {
    // The packaged background loop is Ogg Vorbis: 24 s of 22050 Hz mono.
    std::string bytes;
    ASSERT_TRUE(AssetDatabase::ReadFile(std::string(TD_SOURCE_ASSET_ROOT) + "/Sound/BGM.ogg", bytes));
    std::string error;
    auto info = ReadSoundInfo(bytes, &error);
    ASSERT_TRUE(info) << error;
    EXPECT_EQ(info->container, "ogg");
    EXPECT_EQ(info->frequency, 22050);
    EXPECT_EQ(info->channels, 1);
    // That is 529200 frames, compared without tolerance.
    EXPECT_EQ(info->frames, 24u * 22050u);
}

}  // namespace
}  // namespace td::test
