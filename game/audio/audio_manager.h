// AudioManager: the hub's sound player ("AudioManager"). On the hub's host object it keeps the
// listener, one looping background source and three effect sources; effect clips are loaded by
// name from "Sound/" and kept in a small cache of the ten most recently loaded names, shared by
// every manager of the process. An effect that finds all three effect sources busy is dropped.
//
// The manager does not look at the player's sound switch: callers play only while it is on.
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/ref.h"
#include "game/frame/manager_base.h"

namespace td {

class GameObject;

// A cache entry: the name as requested and its clip (nullptr when the asset is missing).
struct MyAudio {
    std::string name;
    std::shared_ptr<AudioClip> audio;
};

class AudioManager : public ManagerBase {
  public:
    static constexpr int _MAX_AUDIOS_LENGTH = 10;
    static constexpr int EffectChannels = 3;

    explicit AudioManager(GameObject* gameObject);

    void Init() override;
    void Depose() override {}

    float bgVolume() const { return _bgVolume; }
    // Limited to 0..1 and applied to the background source.
    void bgVolume(float value);
    float efVolume() const { return _efVolume; }
    // Limited to 0..1 and applied to every effect source.
    void efVolume(float value);

    // The clip at "Sound/" + name through the asset manager's cache; nullptr when missing.
    std::shared_ptr<AudioClip> GetAudioClipFromLocal(const std::string& name);
    // Loads the clips at "Sound/" + each name into the asset manager's cache ahead of their first
    // play, so decoding a sound never lands on a frame of play. The ten-entry cache of recently
    // played names is left as it is. Does nothing without the hub's asset manager (nothing would
    // keep the clips).
    void Preload(const std::vector<std::string>& names);
    // The clip for name from the ten-entry cache, loading (and remembering a miss) when absent.
    std::shared_ptr<AudioClip> GetAudioClip(const std::string& name);

    void PlayBG(const std::shared_ptr<AudioClip>& clip);
    void PlayBG(const std::string& name);
    void PlayBG();
    void PauseBG();
    void StopBG();
    void ClearBG();

    void PlayEF(const std::shared_ptr<AudioClip>& clip);
    void PlayEF(const std::string& name);
    void PauseEF();
    void StopEF();
    void ClearEF();

    void PlayAll();
    void PauseAll();
    void StopAll();
    void ClearAll();

    // For tests and the state dump.
    AudioSource* bgSource() const { return _bgSource.Get(); }
    AudioSource* efSource(int index) const;
    GameObject* gameObject() const { return m_gameobject.Get(); }
    // The clip cache, oldest first; nullptr before the first Init.
    static const std::vector<MyAudio>* audios() { return _audios ? &*_audios : nullptr; }
    // Drops the clip cache (it otherwise lives as long as the process).
    static void ResetCacheForTests() { _audios.reset(); }

  private:
    // The cache belongs to the class: it outlives a manager and serves the next one.
    static inline std::optional<std::vector<MyAudio>> _audios;

    float _bgVolume = 1.0f;
    float _efVolume = 1.0f;
    Ref<AudioSource> _bgSource;
    std::array<Ref<AudioSource>, EffectChannels> _efSources;
    Ref<GameObject> m_gameobject;
};

}  // namespace td
