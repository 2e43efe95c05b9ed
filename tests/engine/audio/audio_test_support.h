// Shared pieces of the audio tests: WAV files made in memory, a backend that records what the
// mixer asked of it, and a fixture with a fresh world, a reset game clock and a chosen backend.
// (Included as "engine/audio/audio_test_support.h" from the tests folder.)
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/install.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "support/frame_steps.h"

namespace td::test {

inline void PutLe(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}

// A PCM WAV file of `frames` frames of a quiet square wave; extra chunks go before "data".
inline std::string MakeWav(uint32_t frames, uint32_t rate = 22050, uint16_t channels = 1, uint16_t bits = 16,
                           const std::string& extraChunks = "") {
    const uint16_t block = uint16_t(channels * bits / 8);
    std::string data;
    for (uint32_t f = 0; f < frames; ++f)
        for (uint16_t c = 0; c < channels; ++c) {
            const int32_t v = (f / 20) % 2 ? 3000 : -3000;
            if (bits == 8)
                PutLe(data, uint32_t(128 + v / 256), 1);
            else
                PutLe(data, uint32_t(v), bits / 8);
        }
    std::string fmt;
    PutLe(fmt, 1, 2);
    PutLe(fmt, channels, 2);
    PutLe(fmt, rate, 4);
    PutLe(fmt, rate * block, 4);
    PutLe(fmt, block, 2);
    PutLe(fmt, bits, 2);
    std::string body = "WAVE";
    body += "fmt ";
    PutLe(body, uint32_t(fmt.size()), 4);
    body += fmt;
    body += extraChunks;
    body += "data";
    PutLe(body, uint32_t(data.size()), 4);
    body += data;
    std::string out = "RIFF";
    PutLe(out, uint32_t(body.size()), 4);
    return out + body;
}

// A clip of the given length in seconds (22050 Hz mono).
inline std::shared_ptr<AudioClip> MakeClip(const std::string& name, double seconds) {
    std::string error;
    auto clip = AudioClip::FromMemory(name, MakeWav(uint32_t(seconds * 22050 + 0.5)), &error);
    EXPECT_TRUE(clip) << error;
    return clip;
}

// Records what the mixer asked of the output, channel by channel.
class RecordingBackend : public SilentAudioBackend {
  public:
    struct ChannelState {
        bool playing = false;
        bool paused = false;
        bool loop = false;
        float volume = 1.0f;
        const SoundData* data = nullptr;
        int starts = 0;
    };
    std::string Describe() const override { return "recording"; }
    bool HasOutput() const override { return true; }
    void EnsureChannels(int count) override { channelCount = std::max(channelCount, count); }
    void Play(int channel, const SoundData& d, bool loop, float volume) override {
        auto& c = channels[channel];
        c = ChannelState{true, false, loop, volume, &d, c.starts + 1};
    }
    void Halt(int channel) override { channels[channel].playing = channels[channel].paused = false; }
    void Pause(int channel) override { channels[channel].paused = true; }
    void Resume(int channel) override { channels[channel].paused = false; }
    void SetVolume(int channel, float volume) override { channels[channel].volume = volume; }
    void SetMasterVolume(float volume) override { master = volume; }

    std::map<int, ChannelState> channels;
    int channelCount = 0;
    float master = 1.0f;
};

// The modules the fixture uses, installed before its members replace any factory:
// the audio components and the sound asset kind.
struct AudioTestModules {
    AudioTestModules() { InstallAudioComponents(); }
};

class AudioTest : public ::testing::Test, private AudioTestModules, public FrameSteps<AudioTest> {
  public:
    void StepFrame(float dt) { world->Tick(dt); }

  protected:
    AudioTest() {
        Time::Reset();
        world = std::make_unique<World>();
        auto b = std::make_unique<RecordingBackend>();
        backend = b.get();
        AudioMixer::Install(std::move(b));
        AudioMixer::SetMasterVolume(1.0f);
    }
    ~AudioTest() override {
        world.reset();
        AudioMixer::Shutdown();
        Time::Reset();
    }
    std::unique_ptr<World> world;
    RecordingBackend* backend = nullptr;
};

}  // namespace td::test
