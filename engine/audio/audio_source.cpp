/*
 * Tracks one main clip and a list of one-shots, each through a mixer voice. Play, Pause and
 * UnPause keep the clip's position as a start time on the game clock, or as m_pausedAt while
 * paused, and time() computes from these. The mixer holds only end times, so the time left after a
 * pause is worked out here.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/core/field_codecs.h"
#include "engine/core/gameobject.h"
#include "engine/core/log.h"

namespace td {

AudioSource::~AudioSource() {
    // A looping or paused voice never expires, so without this its channel would stay taken.
    Stop();
}

void AudioSource::OnDisable() {
    Stop();
}
void AudioSource::OnDestroy() {
    Stop();
}

float AudioSource::OutputVolume(float scale) const {
    return m_mute ? 0.0f : std::clamp(m_volume, 0.0f, 1.0f) * std::clamp(scale, 0.0f, 1.0f);
}

bool AudioSource::CanPlay(const char* what) const {
    if (gameObject() && isActiveAndEnabled()) return true;
    LogWarning(std::string("AudioSource.") + what + ": cannot play a disabled audio source (" + Describe() +
               ")");
    return false;
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    if (clip == m_clip) return;
    StopClip();
    m_clip = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    AudioMixer::SetVolume(m_voice, OutputVolume());
    for (auto& s : m_oneShots) AudioMixer::SetVolume(s.voice, OutputVolume(s.scale));
}

void AudioSource::SetMute(bool mute) {
    m_mute = mute;
    // The volume itself is unchanged; the call pushes the new mute state to the voices.
    SetVolume(m_volume);
}

void AudioSource::StopClip() {
    AudioMixer::Stop(m_voice);
    m_state = State::Stopped;
    m_pausedAt = 0;
}

void AudioSource::Play() {
    // Comes before the checks, so a Play that is refused still ends what the clip was playing.
    StopClip();
    if (!m_clip || !CanPlay("Play")) return;
    m_voice = AudioMixer::Start(*m_clip, m_loop, OutputVolume());
    m_state = State::Playing;
    m_playingLoop = m_loop;
    m_startTime = AudioMixer::Now();
}

void AudioSource::Stop() {
    StopClip();
    for (auto& s : m_oneShots) AudioMixer::Stop(s.voice);
    m_oneShots.clear();
}

void AudioSource::Pause() {
    const double now = AudioMixer::Now();
    // When a clip runs out m_state stays Playing, so isPlaying asks the mixer too and a finished
    // clip is not paused.
    if (isPlaying()) {
        m_pausedAt = now - m_startTime;
        AudioMixer::Pause(m_voice);
        m_state = State::Paused;
    }
    // Finished one-shots must go first: once marked paused, one would be kept by later pruning,
    // with a negative remaining.
    PruneOneShots();
    for (auto& s : m_oneShots) {
        if (s.paused) continue;
        s.remaining = s.end - now;
        s.paused = true;
        AudioMixer::Pause(s.voice);
    }
}

void AudioSource::UnPause() {
    const double now = AudioMixer::Now();
    if (m_state == State::Paused) {
        const double length = m_clip ? m_clip->length() : 0.0;
        // Paused 2 s into a 3 s clip and resumed at time 20, it has 1 s left and gets start time
        // 18, so time() goes on from 2. For a loop the time left is ignored.
        AudioMixer::Resume(m_voice, length - m_pausedAt, m_playingLoop);
        m_startTime = now - m_pausedAt;
        m_state = State::Playing;
    }
    for (auto& s : m_oneShots) {
        if (!s.paused) continue;
        AudioMixer::Resume(s.voice, s.remaining, false);
        s.end = now + s.remaining;
        s.paused = false;
    }
}

bool AudioSource::isPlaying() const {
    return m_state == State::Playing && AudioMixer::IsActive(m_voice);
}

float AudioSource::time() const {
    double pos = 0;
    if (m_state == State::Paused)
        pos = m_pausedAt;
    else if (isPlaying())
        pos = AudioMixer::Now() - m_startTime;
    const double length = m_clip ? m_clip->length() : 0.0;
    // A loop's position keeps growing, so 7 s into a 3 s loop reads as 1.
    if (m_playingLoop && length > 0) pos = std::fmod(pos, length);
    return float(pos);
}

void AudioSource::PruneOneShots() {
    // Paused one-shots keep their channels until they are resumed or stopped.
    std::erase_if(m_oneShots, [](const OneShot& s) { return !s.paused && !AudioMixer::IsActive(s.voice); });
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
    if (!clip) {
        LogWarning("AudioSource.PlayOneShot: no clip (" + Describe() + ")");
        return;
    }
    if (!CanPlay("PlayOneShot")) return;
    PruneOneShots();
    OneShot s;
    s.voice = AudioMixer::Start(*clip, false, OutputVolume(volumeScale));
    // The backend plays data the clip owns, so the entry shares ownership while the sound runs.
    s.clip = clip;
    s.scale = volumeScale;
    s.end = AudioMixer::Now() + clip->length();
    m_oneShots.push_back(std::move(s));
}

int AudioSource::playingOneShots() const {
    return int(std::count_if(m_oneShots.begin(), m_oneShots.end(),
                             [](const OneShot& s) { return !s.paused && AudioMixer::IsActive(s.voice); }));
}

}  // namespace td
