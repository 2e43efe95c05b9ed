/*
 * Plays sounds through audio sources that Init adds to the host object; until then the Refs are
 * empty and the play calls make no sound. Background clips asked for by name go straight to the
 * asset path, while effect names pass through the small static cache. The two volumes are kept
 * here, pushed to the sources when set, and also decide whether a play call starts anything.
 */
#include "game/audio/audio_manager.h"

#include <algorithm>

#include "engine/audio/audio_listener.h"
#include "engine/core/gameobject.h"
#include "engine/core/log.h"
#include "game/data/assets_manager.h"
#include "game/frame/app_const.h"
#include "game/frame/globals.h"

namespace td {

AudioManager::AudioManager(GameObject* gameObject) : m_gameobject(gameObject) {}

void AudioManager::Init() {
    // An earlier manager may have filled the cache already, so it is created only when absent.
    if (!_audios) _audios.emplace();
    GameObject* host = m_gameobject.Get();
    if (!host || host->IsDestroying()) {
        LogError("AudioManager: no host object for the audio sources; sounds are off");
    } else if (!_bgSource.Get()) {
        // Built once per manager: a second Init must not leave the old sources playing unseen.
        host->AddComponent<AudioListener>();
        _bgSource = Ref<AudioSource>(host->AddComponent<AudioSource>());
        _bgSource->SetLoop(true);
        for (auto& source : _efSources) {
            source = Ref<AudioSource>(host->AddComponent<AudioSource>());
            source->SetLoop(false);
        }
    }
    // Set after the sources exist, so that the values reach them. A repeated Init puts both
    // volumes back to these.
    bgVolume(0.6f);
    efVolume(0.8f);
}

void AudioManager::bgVolume(float value) {
    _bgVolume = std::clamp(value, 0.0f, 1.0f);
    if (AudioSource* bg = _bgSource.Get()) bg->SetVolume(_bgVolume);
}

void AudioManager::efVolume(float value) {
    _efVolume = std::clamp(value, 0.0f, 1.0f);
    for (auto& source : _efSources)
        if (AudioSource* ef = source.Get()) ef->SetVolume(_efVolume);
}

AudioSource* AudioManager::efSource(int index) const {
    // The range is checked before the cast, since a negative index would turn into a huge size_t.
    return index >= 0 && index < EffectChannels ? _efSources[size_t(index)].Get() : nullptr;
}

std::shared_ptr<AudioClip> AudioManager::GetAudioClipFromLocal(const std::string& name) {
    const std::string path = std::string(AppConst::SoundPath) + name;
    // Without the hub's asset manager (a manager used on its own) the load is not cached.
    AssetsManager* assets = Globals::Instance().assetsManager();
    std::shared_ptr<Asset> asset = assets ? assets->GetAsset(path, true) : AssetsManager::LoadLogged(path);
    // The cast gives nullptr both for a missing asset and for one that is not an audio clip.
    return std::dynamic_pointer_cast<AudioClip>(asset);
}

void AudioManager::Preload(const std::vector<std::string>& names) {
    if (!Globals::Instance().assetsManager()) return;
    for (const std::string& name : names) GetAudioClipFromLocal(name);
}

std::shared_ptr<AudioClip> AudioManager::GetAudioClip(const std::string& name) {
    if (!_audios) _audios.emplace();
    for (auto it = _audios->rbegin(); it != _audios->rend(); ++it)
        if (it->name == name) return it->audio;
    // With ten entries held, the oldest goes before the eleventh is added. A hit does not move its
    // entry, so the order is that of loading, not of last use.
    if (int(_audios->size()) >= _MAX_AUDIOS_LENGTH) _audios->erase(_audios->begin());
    std::shared_ptr<AudioClip> clip = GetAudioClipFromLocal(name);
    // A null clip is stored too, so a missing sound is not looked up again while its entry lasts.
    _audios->push_back(MyAudio{name, clip});
    return clip;
}

void AudioManager::PlayBG(const std::shared_ptr<AudioClip>& clip) {
    AudioSource* bg = _bgSource.Get();
    if (!bg) return;
    bg->SetClip(clip);
    // At volume 0 the clip is still set, so PlayBG() can start it once the volume is raised.
    if (_bgVolume > 0) bg->Play();
}

void AudioManager::PlayBG(const std::string& name) {
    PlayBG(GetAudioClipFromLocal(name));
}

void AudioManager::PlayBG() {
    AudioSource* bg = _bgSource.Get();
    if (bg && _bgVolume > 0 && bg->clip()) bg->Play();
}

void AudioManager::PauseBG() {
    if (AudioSource* bg = _bgSource.Get()) bg->Pause();
}

void AudioManager::StopBG() {
    if (AudioSource* bg = _bgSource.Get()) bg->Stop();
}

void AudioManager::ClearBG() {
    if (AudioSource* bg = _bgSource.Get()) {
        bg->Stop();
        bg->SetClip(nullptr);
    }
}

void AudioManager::PlayEF(const std::shared_ptr<AudioClip>& clip) {
    if (_efVolume <= 0) return;
    for (auto& source : _efSources) {
        AudioSource* ef = source.Get();
        // The first source that is not playing takes the clip: with source 0 busy and 1 idle, it
        // goes to 1.
        if (!ef || ef->isPlaying()) continue;
        ef->SetClip(clip);
        ef->Play();
        return;
    }
    // All three are busy: the effect is dropped, not queued.
}

void AudioManager::PlayEF(const std::string& name) {
    // The clip is fetched before the volume is checked, so even a silent effect enters the cache.
    PlayEF(GetAudioClip(name));
}

void AudioManager::PauseEF() {
    for (auto& source : _efSources)
        if (AudioSource* ef = source.Get(); ef && ef->isPlaying()) ef->Pause();
}

void AudioManager::StopEF() {
    for (auto& source : _efSources)
        if (AudioSource* ef = source.Get(); ef && ef->isPlaying()) ef->Stop();
}

void AudioManager::ClearEF() {
    for (auto& source : _efSources)
        if (AudioSource* ef = source.Get()) {
            ef->Stop();
            ef->SetClip(nullptr);
        }
}

void AudioManager::PlayAll() {
    // Starts the background only; effect sources are left as they are.
    PlayBG();
}

void AudioManager::PauseAll() {
    PauseBG();
    PauseEF();
}

void AudioManager::StopAll() {
    StopBG();
    StopEF();
}

void AudioManager::ClearAll() {
    ClearBG();
    ClearEF();
}

}  // namespace td
