// The output side of the engine's audio: a backend decodes sound files into data it can play
// and plays them on numbered channels. The SDL_mixer backend is what players hear; the silent
// backend stands in when no mixer can be opened (it decodes only the headers, so lengths are
// still right). Tests plug in a recording backend. Backends are main-thread only.
//
// A backend never decides when a sound ends: AudioMixer keeps every channel's end time on the
// game clock, so a headless run plays the same way however fast it runs.
#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace td {

// Decoded sound, owned by its AudioClip. Each backend derives its own kind; a backend asked to
// play data of another backend's kind plays nothing (the channel still runs its time).
class SoundData {
  public:
    virtual ~SoundData() = default;
    double length = 0;  // seconds
    int frequency = 0;  // of the file, frames per second
    int channels = 0;   // of the file
    int frames = 0;     // of the file
};

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;

    // For log lines: which output this is ("SDL_mixer on 'pulseaudio' ...", "silent").
    virtual std::string Describe() const = 0;
    // True when sound actually reaches a device (real or SDL's dummy one).
    virtual bool HasOutput() const = 0;

    // Decodes a WAV or Ogg file; nullptr with the reason in error when it cannot.
    virtual std::unique_ptr<SoundData> Decode(std::string_view bytes, std::string& error) = 0;

    // Makes sure channels 0..count-1 exist.
    virtual void EnsureChannels(int count) = 0;
    // Starts data on channel from its beginning, replacing whatever the channel played.
    virtual void Play(int channel, const SoundData& data, bool loop, float volume) = 0;
    virtual void Halt(int channel) = 0;
    virtual void Pause(int channel) = 0;
    virtual void Resume(int channel) = 0;
    // Volumes are 0..1.
    virtual void SetVolume(int channel, float volume) = 0;
    virtual void SetMasterVolume(float volume) = 0;
};

// Plays nothing; decodes headers only. Used when no mixer can be opened.
class SilentAudioBackend : public AudioBackend {
  public:
    std::string Describe() const override { return "silent (no mixer)"; }
    bool HasOutput() const override { return false; }
    std::unique_ptr<SoundData> Decode(std::string_view bytes, std::string& error) override;
    void EnsureChannels(int) override {}
    void Play(int, const SoundData&, bool, float) override {}
    void Halt(int) override {}
    void Pause(int) override {}
    void Resume(int) override {}
    void SetVolume(int, float) override {}
    void SetMasterVolume(float) override {}
};

}  // namespace td
