/*
 * Keeps one process-wide state: the backend, a table of channels and the master volume. Start
 * claims a free channel, gives it a fresh token and an end on the game clock, and returns index
 * and token as a voice. Later calls on a voice go through Owned, which finds the channel only
 * while the token still matches. Channels come free by time passing, not by a callback from the
 * backend, so Expired decides what may be reused.
 */
#include "engine/audio/audio_mixer.h"

#include <algorithm>
#include <limits>

#include "engine/audio/audio_clip.h"
#include "engine/audio/sdl_mixer_backend.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace td {
namespace {

// Infinity is never <= now, so a channel with this end does not expire and Start cannot reuse it.
constexpr double kForever = std::numeric_limits<double>::infinity();

struct Channel {
    uint64_t token = 0;       // 0 = free
    double end = 0;           // game time the sound runs out; kForever while looping or paused
    bool paused = false;      // paused by its source
    bool outputHeld = false;  // paused with the whole output (the app left the screen)
};

struct MixerState {
    std::unique_ptr<AudioBackend> backend;
    std::vector<Channel> channels;
    uint64_t nextToken = 1;
    float master = 1.0f;
    bool outputPaused = false;  // the app is off screen: nothing new is let go
};

// Never destroyed: clips held by static caches may be freed during exit, after any static
// mixer would have gone, and freeing them must still find a valid state.
MixerState& State() {
    static MixerState* s = new MixerState();
    return *s;
}

bool Expired(const Channel& c, double now) {
    return c.token == 0 || c.end <= now;
}

// If channel 0 was given out with token 1 and then reused with token 2, the older voice gets null
// here, so it cannot disturb the newer sound.
Channel* Owned(const MixerVoice& v) {
    auto& ch = State().channels;
    if (!v || v.channel < 0 || size_t(v.channel) >= ch.size()) return nullptr;
    Channel& c = ch[size_t(v.channel)];
    return c.token == v.token ? &c : nullptr;
}

// nextToken is not reset, so a voice from the old backend cannot match a channel of the new one.
// The kept master volume is handed to the new backend.
void Reset(std::unique_ptr<AudioBackend> backend) {
    auto& s = State();
    s.channels.clear();
    s.backend = std::move(backend);
    if (s.backend) s.backend->SetMasterVolume(s.master);
}

}  // namespace

AudioBackend& AudioMixer::backend() {
    if (!State().backend) Open();
    return *State().backend;
}

void AudioMixer::Open(const std::vector<std::string>& drivers) {
    Reset(nullptr);  // close the old output first: SDL has one audio subsystem
    std::string reasons;
    for (const auto& driver : drivers) {
        std::string error;
        if (auto b = SdlMixerBackend::Open(driver, error)) {
            LogDebug("audio: " + b->Describe());
            Reset(std::move(b));
            return;
        }
        LogDebug("audio: driver '" + (driver.empty() ? std::string("default") : driver) +
                 "' failed: " + error);
        reasons += (reasons.empty() ? "" : "; ") + error;
    }
    LogWarning("audio: no mixer could be opened (" + reasons + "); sounds are tracked but not heard");
    Reset(std::make_unique<SilentAudioBackend>());
}

void AudioMixer::Install(std::unique_ptr<AudioBackend> backend) {
    Reset(nullptr);
    Reset(backend ? std::move(backend) : std::make_unique<SilentAudioBackend>());
}

void AudioMixer::Shutdown() {
    Reset(nullptr);
}

void AudioMixer::SetOutputPaused(bool paused) {
    auto& s = State();
    s.outputPaused = paused;
    if (!s.backend) return;
    double now = Now();
    for (size_t i = 0; i < s.channels.size(); ++i) {
        Channel& c = s.channels[i];
        if (paused && !c.outputHeld && !c.paused && !Expired(c, now)) {
            s.backend->Pause(int(i));
            c.outputHeld = true;
        } else if (!paused && c.outputHeld) {
            c.outputHeld = false;
            // The source may have paused this sound while the output was held; it then stays
            // paused until its own Resume.
            if (!c.paused && !Expired(c, now)) s.backend->Resume(int(i));
        }
    }
}

double AudioMixer::Now() {
    return Time::timeAsDouble();
}

MixerVoice AudioMixer::Start(const AudioClip& clip, bool loop, float volume) {
    // Must come before the channel search, because opening a backend clears the channel table.
    AudioBackend& b = backend();
    auto& s = State();
    const double now = Now();
    size_t index = 0;
    while (index < s.channels.size() && !Expired(s.channels[index], now)) ++index;
    if (index == s.channels.size()) {
        // The table grows from 0 to 16, then 32, then 64. Growing may move it in memory, so the
        // reference c is taken only afterwards.
        s.channels.resize(std::max<size_t>(16, s.channels.size() * 2));
        b.EnsureChannels(int(s.channels.size()));
    }
    Channel& c = s.channels[index];
    c.token = s.nextToken++;
    c.end = loop ? kForever : now + clip.length();
    c.paused = c.outputHeld = false;
    if (const SoundData* data = clip.data())
        b.Play(int(index), *data, loop, volume);
    else
        b.Halt(int(index));
    if (s.outputPaused) {
        b.Pause(int(index));  // started while the app is away: heard when it is back
        c.outputHeld = true;
    }
    return MixerVoice{int(index), c.token};
}

bool AudioMixer::IsActive(const MixerVoice& voice) {
    const Channel* c = Owned(voice);
    return c && !Expired(*c, Now());
}

void AudioMixer::Stop(MixerVoice& voice) {
    // After Shutdown the table is empty, so Owned gives null and a late Stop does not reopen the
    // output.
    if (Channel* c = Owned(voice)) {
        backend().Halt(voice.channel);
        *c = Channel{};
    }
    voice = MixerVoice{};
}

void AudioMixer::Pause(const MixerVoice& voice) {
    Channel* c = Owned(voice);
    if (!c || Expired(*c, Now())) return;
    backend().Pause(voice.channel);
    // The old end is lost here, so the caller must remember the time left and hand it to Resume.
    c->end = kForever;
    c->paused = true;
}

void AudioMixer::Resume(const MixerVoice& voice, double remaining, bool loop) {
    Channel* c = Owned(voice);
    if (!c) return;
    if (State().outputPaused)
        c->outputHeld = true;  // it goes on with the output
    else if (!c->outputHeld)
        backend().Resume(voice.channel);
    // With 1.5 s left at time 10 the new end is 11.5; a negative remaining ends the sound now.
    c->end = loop ? kForever : Now() + std::max(0.0, remaining);
    c->paused = false;
}

void AudioMixer::SetVolume(const MixerVoice& voice, float volume) {
    if (Owned(voice)) backend().SetVolume(voice.channel, volume);
}

float AudioMixer::masterVolume() {
    return State().master;
}

void AudioMixer::SetMasterVolume(float volume) {
    State().master = std::clamp(volume, 0.0f, 1.0f);
    // Looks at the state directly, so setting the volume does not open an output; Reset passes the
    // value on later.
    if (State().backend) State().backend->SetMasterVolume(State().master);
}

int AudioMixer::BusyChannels() {
    const double now = Now();
    return int(std::count_if(State().channels.begin(), State().channels.end(),
                             [&](const Channel& c) { return !Expired(c, now); }));
}

}  // namespace td
