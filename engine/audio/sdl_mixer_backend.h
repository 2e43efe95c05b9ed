// The audio backend players hear: SDL_mixer over SDL's audio device. Every clip is decoded at
// load time (Mix_LoadWAV_RW) into the mixer's output format, so starting a sound copies nothing.
#pragma once
#include <memory>
#include <string>

#include "engine/audio/audio_backend.h"

namespace td {

class SdlMixerBackend : public AudioBackend {
  public:
    // Opens SDL's audio with the named driver ("" = SDL's own choice, which honours
    // SDL_AUDIODRIVER) and the mixer on it; nullptr with the reason in error when either fails.
    static std::unique_ptr<SdlMixerBackend> Open(const std::string& driver, std::string& error);
    ~SdlMixerBackend() override;
    SdlMixerBackend(const SdlMixerBackend&) = delete;
    SdlMixerBackend& operator=(const SdlMixerBackend&) = delete;

    std::string Describe() const override;
    bool HasOutput() const override { return true; }
    std::unique_ptr<SoundData> Decode(std::string_view bytes, std::string& error) override;
    void EnsureChannels(int count) override;
    void Play(int channel, const SoundData& data, bool loop, float volume) override;
    void Halt(int channel) override;
    void Pause(int channel) override;
    void Resume(int channel) override;
    void SetVolume(int channel, float volume) override;
    void SetMasterVolume(float volume) override;

    const std::string& driver() const { return m_driver; }

  private:
    SdlMixerBackend() = default;
    std::string m_driver;
    int m_frequency = 0;
    int m_channels = 0;
    unsigned m_format = 0;
    int m_channelCount = 0;
    unsigned m_session = 0;  // which opening of the mixer decoded a clip
};

}  // namespace td
