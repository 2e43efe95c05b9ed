// Sound: a second, simpler sound player, kept for content that wants one: a scene singleton with
// one looping music source and one effect source for overlapping one-shots, both on its own
// object, and a mute switch for the two. The game itself plays through AudioManager.
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/ref.h"
#include "game/frame/mono_singleton.h"

namespace td {

class Sound : public MonoSingleton<Sound> {
    TD_COMPONENT(Sound, MonoSingleton<Sound>)

  public:
    bool mute() const { return _mute; }
    // Mutes or unmutes both sources (they keep playing).
    void mute(bool value);
    // The master volume of the listener (the whole game), 0..1.
    float volume() const;
    void volume(float value);

    // Plays the packaged clip at resourcesPath once at volume; one-shots may overlap.
    void PlaySound(const std::string& resourcesPath, float volume);
    // Puts the packaged clip at bgmResourcesPath on the music source and starts it.
    void SetBGM(const std::string& bgmResourcesPath);

    AudioSource* bgmSource() const { return _bgmSource.Get(); }
    AudioSource* soundSource() const { return _soundSource.Get(); }

  protected:
    void Awake() override;

  private:
    Ref<AudioSource> _bgmSource;
    Ref<AudioSource> _soundSource;
    bool _mute = false;
};

}  // namespace td
