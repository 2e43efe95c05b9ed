/*
 * Checks the Sound singleton, which plays looping music through one source and overlapping
 * one-shots through another, both on its own object. Sound::Instance() creates the object on first
 * use, so each test starts there. Muting acts on the two sources, while the volume is passed on to
 * the global audio listener.
 */
#include "game/audio/sound.h"

#include <gtest/gtest.h>

#include "engine/assets/asset_database.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_test_support.h"
#include "engine/core/gameobject.h"
#include "engine/core/log.h"

namespace td::test {
namespace {

class SoundTest : public AudioTest {
  protected:
    SoundTest() {
        AssetDatabase::ClearOverlays();
        AssetDatabase::SetRoot(TD_SOURCE_ASSET_ROOT);
    }
};

TEST_F(SoundTest, CreatedWithAMusicAndAnEffectSourceOnItsOwnObject) {
    Sound* sound = Sound::Instance();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->gameObject()->name(), "Sound");
    const auto sources = sound->gameObject()->GetComponents<AudioSource>();
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0], sound->bgmSource());
    EXPECT_TRUE(sound->bgmSource()->loop());
    EXPECT_EQ(sources[1], sound->soundSource());
    EXPECT_FALSE(sound->soundSource()->loop());
    EXPECT_EQ(Sound::Instance(), sound);
}

TEST_F(SoundTest, ADuplicateRemovesItselfWithoutAddingSources) {
    Sound* sound = Sound::Instance();
    GameObject* other = GameObject::Create("Other");
    // Instance() has already run, so this component is the duplicate. It must be gone as soon as
    // AddComponent returns, as no tick follows before the checks.
    other->AddComponent<Sound>();
    EXPECT_EQ(Sound::Instance(), sound);
    EXPECT_EQ(other->GetComponent<Sound>(), nullptr);
    EXPECT_TRUE(other->GetComponents<AudioSource>().empty());
}

TEST_F(SoundTest, SetBgmStartsTheLoopingMusic) {
    Sound* sound = Sound::Instance();
    sound->SetBGM("Sound/BGM");
    ASSERT_TRUE(sound->bgmSource()->clip());
    EXPECT_EQ(sound->bgmSource()->clip()->name(), "BGM");
    Advance(25);
    EXPECT_TRUE(sound->bgmSource()->isPlaying());
    // The two paths differ only in case, so the lookup has to keep them apart. A clip's name is
    // the last part of its path.
    sound->SetBGM("Sound/bgm");
    EXPECT_EQ(sound->bgmSource()->clip()->name(), "bgm") << "another tune replaces the first";
    EXPECT_TRUE(sound->bgmSource()->isPlaying());
}

TEST_F(SoundTest, OneShotsOverlapAtTheirOwnVolume) {
    Sound* sound = Sound::Instance();
    sound->PlaySound("Sound/boom", 0.5f);
    sound->PlaySound("Sound/boom", 1.0f);
    sound->PlaySound("Sound/win", 0.25f);
    EXPECT_EQ(sound->soundSource()->playingOneShots(), 3);
    int half = 0, quarter = 0;
    // The shots share one source, so their separate volumes are visible only on the backend's
    // channels. Comparing floats exactly works because 0.5 and 0.25 have exact binary forms; the
    // shot at 1.0 adds to neither count.
    for (auto& [i, c] : backend->channels) {
        half += c.playing && c.volume == 0.5f;
        quarter += c.playing && c.volume == 0.25f;
    }
    EXPECT_EQ(half, 1);
    EXPECT_EQ(quarter, 1);
    ScopedLogCapture log;
    sound->PlaySound("Sound/not_there", 1.0f);
    EXPECT_EQ(sound->soundSource()->playingOneShots(), 3) << "a missing clip plays nothing";
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "no clip"));
}

TEST_F(SoundTest, MuteSilencesBothSourcesAndVolumeIsTheListeners) {
    Sound* sound = Sound::Instance();
    sound->SetBGM("Sound/BGM");
    sound->mute(true);
    EXPECT_TRUE(sound->mute());
    EXPECT_TRUE(sound->bgmSource()->mute());
    EXPECT_TRUE(sound->soundSource()->mute());
    EXPECT_TRUE(sound->bgmSource()->isPlaying()) << "muted, not stopped";
    sound->mute(false);
    EXPECT_FALSE(sound->bgmSource()->mute());
    EXPECT_FALSE(sound->soundSource()->mute());

    sound->volume(0.4f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.4f);
    EXPECT_FLOAT_EQ(sound->volume(), 0.4f);
    // The listener's volume is static and would otherwise carry over into later tests.
    AudioListener::SetVolume(1.0f);
}

}  // namespace
}  // namespace td::test
