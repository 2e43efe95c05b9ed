// AudioSource: plays clips from a scene object. One clip at a time through Play/Stop/Pause,
// plus any number of overlapping one-shots (PlayOneShot). Each playing sound holds a mixer
// channel (AudioMixer) for as long as it plays; several sources on one object simply hold
// several channels, so the game's background source and its effect sources map onto channels
// of their own.
//
// Rules the game relies on:
//  - isPlaying is true from Play until Stop, Pause or the clip's end (never for a looping clip),
//    measured on the game clock; a paused source is not playing.
//  - Assigning another clip stops the source. Play restarts the clip from its beginning;
//    UnPause continues a paused one.
//  - volume is limited to 0..1; mute silences without stopping; both apply at once, also to
//    one-shots (whose own scale multiplies the volume).
//  - loop is read when Play starts a clip.
//  - A disabled source, or one on an inactive object, does not play (a warning is logged), and
//    disabling a source stops it.
#pragma once
#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/component.h"

namespace td {

class AudioSource : public Component {
    TD_COMPONENT(AudioSource, Component)

  public:
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("clip", &AudioSource::m_clip)("loop", &AudioSource::m_loop)("volume", &AudioSource::m_volume)(
            "mute", &AudioSource::m_mute);
    }

    ~AudioSource() override;

    const std::shared_ptr<AudioClip>& clip() const { return m_clip; }
    void SetClip(std::shared_ptr<AudioClip> clip);
    bool loop() const { return m_loop; }
    void SetLoop(bool loop) { m_loop = loop; }
    float volume() const { return m_volume; }
    void SetVolume(float volume);
    bool mute() const { return m_mute; }
    void SetMute(bool mute);

    void Play();
    void Stop();
    void Pause();
    void UnPause();
    bool isPlaying() const;
    bool isPaused() const { return m_state == State::Paused; }
    // Seconds into the clip (0 when stopped).
    float time() const;

    // Plays clip once on a channel of its own at volume x volumeScale; one-shots overlap each
    // other and the source's own clip. A missing clip logs a warning and plays nothing.
    void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1.0f);
    // One-shots of this source that are still sounding.
    int playingOneShots() const;

  protected:
    void OnDisable() override;
    void OnDestroy() override;

  private:
    enum class State { Stopped, Playing, Paused };
    struct OneShot {
        MixerVoice voice;
        std::shared_ptr<AudioClip> clip;
        float scale = 1.0f;
        double end = 0;        // game time it runs out
        double remaining = 0;  // while paused
        bool paused = false;
    };

    float OutputVolume(float scale = 1.0f) const;
    bool CanPlay(const char* what) const;
    void StopClip();
    void PruneOneShots();

    std::shared_ptr<AudioClip> m_clip;
    bool m_loop = false;
    float m_volume = 1.0f;
    bool m_mute = false;

    State m_state = State::Stopped;
    MixerVoice m_voice;
    bool m_playingLoop = false;
    double m_startTime = 0;  // game time at which the clip's position 0 was (or would have been)
    double m_pausedAt = 0;   // position when paused
    std::vector<OneShot> m_oneShots;
};

}  // namespace td
