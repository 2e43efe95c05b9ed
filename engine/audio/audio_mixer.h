// AudioMixer: the one audio output of the process and its channels.
//
// On first use it opens SDL_mixer on SDL's default audio driver; when that fails (no device, no
// sound server) it tries SDL's "dummy" driver, so sound code runs headless and in CI exactly as
// on a phone; when even that fails it falls back to the silent backend and logs one warning.
// Whatever the backend, sources keep their state: a channel's end is kept here on the game
// clock (Time), so whether a sound is still playing never depends on the wall clock and a
// headless run with the same inputs plays the same way.
//
// Channels are handed out as voices: a channel index plus a token. A channel is free again once
// its sound has run out or was stopped; the voice that had it then reads as finished. Sources
// hold voices, never raw channel numbers across frames.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_backend.h"

namespace td {

class AudioClip;

struct MixerVoice {
    int channel = -1;
    uint64_t token = 0;
    explicit operator bool() const { return token != 0; }
};

class AudioMixer {
  public:
    // The backend, opened on first use.
    static AudioBackend& backend();
    static bool HasOutput() { return backend().HasOutput(); }

    // Opens again, trying the given SDL drivers in order ("" = SDL's own choice); the silent
    // backend when none opens. Voices of the previous backend read as finished.
    static void Open(const std::vector<std::string>& drivers = {"", "dummy"});
    // Replaces the backend (tests, or an app with its own output).
    static void Install(std::unique_ptr<AudioBackend> backend);
    // Closes the output; the next use opens it again. Call before SDL_Quit.
    static void Shutdown();

    // Starts clip on a free channel (more channels are made when all are busy).
    static MixerVoice Start(const AudioClip& clip, bool loop, float volume);
    // True while the voice still holds its channel and its sound has not run out.
    static bool IsActive(const MixerVoice& voice);
    // Stops the sound and frees the channel; the voice is cleared.
    static void Stop(MixerVoice& voice);
    // Pausing holds the channel until Resume; remaining is the time left to play.
    static void Pause(const MixerVoice& voice);
    static void Resume(const MixerVoice& voice, double remaining, bool loop);
    static void SetVolume(const MixerVoice& voice, float volume);
    // Holds every sound that is playing (the app left the screen) and lets them go on again;
    // sounds their sources paused stay paused. The game clock stands still meanwhile, so the
    // sounds' ends stay right.
    static void SetOutputPaused(bool paused);

    // The listener's master volume, 0..1 (kept across backends).
    static float masterVolume();
    static void SetMasterVolume(float volume);

    // Channels that hold a sound that has not run out (for tests and the state dump).
    static int BusyChannels();
    // The game clock the channels run on.
    static double Now();
};

}  // namespace td
