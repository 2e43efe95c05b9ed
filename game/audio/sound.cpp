/*
 * A singleton component with two sources of its own, a looping one for music and one for single
 * sounds, both loading clips by resource path.
 */
#include "game/audio/sound.h"

#include "engine/audio/audio_listener.h"
#include "engine/core/gameobject.h"
#include "engine/core/field_codecs.h"
#include "game/data/assets_helper.h"

namespace td {

void Sound::Awake() {
    MonoSingleton::Awake();
    // The base Awake has to run first for this check. An extra instance stops here without
    // sources, so its play calls do nothing.
    if (!IsSingletonInstance()) return;
    _bgmSource = Ref<AudioSource>(gameObject()->AddComponent<AudioSource>());
    _bgmSource->SetLoop(true);
    _soundSource = Ref<AudioSource>(gameObject()->AddComponent<AudioSource>());
    _soundSource->SetLoop(false);
}

void Sound::mute(bool value) {
    _mute = value;
    if (AudioSource* s = _bgmSource.Get()) s->SetMute(value);
    if (AudioSource* s = _soundSource.Get()) s->SetMute(value);
}

float Sound::volume() const {
    return AudioListener::volume();
}
void Sound::volume(float value) {
    // The volume belongs to AudioListener, not to this object, so it is not limited to these two
    // sources.
    AudioListener::SetVolume(value);
}

void Sound::PlaySound(const std::string& resourcesPath, float volume) {
    AudioSource* s = _soundSource.Get();
    if (!s) return;
    // A missing clip is reported by the source and plays nothing.
    s->PlayOneShot(AssetsHelper::LoadAudio(resourcesPath), volume);
}

void Sound::SetBGM(const std::string& bgmResourcesPath) {
    AudioSource* s = _bgmSource.Get();
    if (!s) return;
    s->SetClip(AssetsHelper::LoadAudio(bgmResourcesPath));
    s->Play();
}

}  // namespace td
