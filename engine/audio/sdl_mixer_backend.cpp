#include "engine/audio/sdl_mixer_backend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/sound_info.h"
#include "engine/core/log.h"

namespace td {
namespace {

constexpr int kOutputFrequency = 44100;
constexpr int kOutputChannels = 2;
// 5.8 ms a buffer. SDL lets its audio device drain for two buffers (and finish the one being
// waited for) before closing it, so the buffer size sets how long the game takes to quit.
constexpr int kChunkFrames = 256;
constexpr int kInitialChannels = 16;

// Each successful opening gets a number; data decoded under one opening is never played under
// another, whose output format may differ.
unsigned g_sessions = 0;

class SdlSoundData : public SoundData {
  public:
    ~SdlSoundData() override {
        // Safe also after the mixer closed: SDL_mixer then only frees the buffers.
        if (chunk) Mix_FreeChunk(chunk);
    }
    Mix_Chunk* chunk = nullptr;
    unsigned session = 0;
};

int ToMixVolume(float v) {
    return int(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

std::unique_ptr<SdlMixerBackend> SdlMixerBackend::Open(const std::string& driver, std::string& error) {
    if (driver.empty())
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    else
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("SDL audio: ") + SDL_GetError();
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        return nullptr;
    }
    // Someone else may have brought SDL's audio up already, on another driver.
    const char* current = SDL_GetCurrentAudioDriver();
    if (!driver.empty() && (!current || driver != current) && SDL_AudioInit(driver.c_str()) != 0) {
        error = std::string("SDL audio: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        return nullptr;
    }
    Mix_Init(MIX_INIT_OGG | MIX_INIT_OPUS);  // Ogg support may be built in or missing; both fine
    if (Mix_OpenAudio(kOutputFrequency, AUDIO_S16SYS, kOutputChannels, kChunkFrames) != 0) {
        error = std::string("SDL_mixer: ") + Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        return nullptr;
    }
    std::unique_ptr<SdlMixerBackend> b(new SdlMixerBackend());
    const char* name = SDL_GetCurrentAudioDriver();
    b->m_driver = name ? name : "";
    Uint16 format = 0;
    Mix_QuerySpec(&b->m_frequency, &format, &b->m_channels);
    b->m_format = format;
    b->m_session = ++g_sessions;
    b->EnsureChannels(kInitialChannels);
    Mix_MasterVolume(MIX_MAX_VOLUME);
    return b;
}

SdlMixerBackend::~SdlMixerBackend() {
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string SdlMixerBackend::Describe() const {
    return "SDL_mixer on '" + m_driver + "' (" + std::to_string(m_frequency) + " Hz, " +
           std::to_string(m_channels) + " channels)";
}

std::unique_ptr<SoundData> SdlMixerBackend::Decode(std::string_view bytes, std::string& error) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk) {
        error = std::string("SDL_mixer: ") + Mix_GetError();
        return nullptr;
    }
    auto data = std::make_unique<SdlSoundData>();
    data->chunk = chunk;
    data->session = m_session;
    const int bytesPerFrame = int(SDL_AUDIO_BITSIZE(m_format) / 8) * m_channels;
    data->length =
        bytesPerFrame > 0 && m_frequency > 0 ? double(chunk->alen) / bytesPerFrame / m_frequency : 0.0;
    // The chunk is in the mixer's format; the header tells the file's own rate and channels.
    std::string ignored;
    if (auto info = ReadSoundInfo(bytes, &ignored)) {
        data->frequency = info->frequency;
        data->channels = info->channels;
    } else {
        data->frequency = m_frequency;
        data->channels = m_channels;
    }
    data->frames = int(std::lround(data->length * data->frequency));
    return data;
}

void SdlMixerBackend::EnsureChannels(int count) {
    if (count <= m_channelCount) return;
    m_channelCount = Mix_AllocateChannels(count);
}

void SdlMixerBackend::Play(int channel, const SoundData& data, bool loop, float volume) {
    auto* d = dynamic_cast<const SdlSoundData*>(&data);
    if (channel < 0 || channel >= m_channelCount) return;
    if (!d || !d->chunk || d->session != m_session) {
        Mix_HaltChannel(channel);
        return;
    }
    Mix_Volume(channel, ToMixVolume(volume));
    if (Mix_PlayChannel(channel, d->chunk, loop ? -1 : 0) < 0)
        LogDebug(std::string("audio: channel ") + std::to_string(channel) +
                 " did not start: " + Mix_GetError());
}

void SdlMixerBackend::Halt(int channel) {
    if (channel >= 0 && channel < m_channelCount) Mix_HaltChannel(channel);
}
void SdlMixerBackend::Pause(int channel) {
    if (channel >= 0 && channel < m_channelCount) Mix_Pause(channel);
}
void SdlMixerBackend::Resume(int channel) {
    if (channel >= 0 && channel < m_channelCount) Mix_Resume(channel);
}
void SdlMixerBackend::SetVolume(int channel, float volume) {
    if (channel >= 0 && channel < m_channelCount) Mix_Volume(channel, ToMixVolume(volume));
}
void SdlMixerBackend::SetMasterVolume(float volume) {
    Mix_MasterVolume(ToMixVolume(volume));
}

}  // namespace td
