// The mixer on SDL_mixer for real (SDL's dummy driver, so it runs anywhere), the packaged sound
// assets, and the silent fallback when no mixer opens at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/asset_database.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_test_support.h"
#include "engine/audio/sdl_mixer_backend.h"
#include "engine/core/gameobject.h"
#include "engine/core/log.h"

namespace td::test {
namespace {

// The base constructor has already installed a RecordingBackend, and each test then calls
// AudioMixer::Open to replace it. The tests therefore reach the output through AudioMixer, not
// through the inherited backend pointer, which was set from the recording one.
class MixerTest : public AudioTest {
  protected:
    MixerTest() {
        // Overlays and root are static and outlive a test, so leftovers are dropped before the
        // root is set to the packaged assets.
        AssetDatabase::ClearOverlays();
        AssetDatabase::SetRoot(TD_SOURCE_ASSET_ROOT);
    }
    // Runs before the base destructor, and also when an ASSERT ends a test early, so an added
    // overlay does not reach the next test.
    ~MixerTest() override { AssetDatabase::ClearOverlays(); }
};

TEST_F(MixerTest, OpensSdlMixerOnTheDummyDriver) {
    AudioMixer::Open({"dummy"});
    EXPECT_TRUE(AudioMixer::HasOutput());
    // The cast gives null for any other backend; the ASSERT then stops the test before driver() is
    // called and prints what was opened instead.
    auto* sdl = dynamic_cast<SdlMixerBackend*>(&AudioMixer::backend());
    ASSERT_NE(sdl, nullptr) << AudioMixer::backend().Describe();
    EXPECT_EQ(sdl->driver(), "dummy");
}

TEST_F(MixerTest, PackagedSoundsLoadWithTheirLengths) {
    AudioMixer::Open({"dummy"});
    struct Case {
        const char* path;
        double minLength, maxLength;
    };
    // The background loops run 15-30 s; effects are short.
    const Case cases[] = {
        {"Sound/BGM", 15, 30},  {"Sound/bgm", 15, 30},       {"Sound/button", 0.03, 0.3},
        {"Sound/win", 0.5, 3},  {"Sound/screech", 0.2, 3},   {"Sound/spring", 0.2, 3},
        {"Sound/wolf", 0.5, 3}, {"Sound/bee", 0.2, 3},       {"Sound/ballon", 0.1, 3},
        {"Sound/gas", 0.2, 3},  {"Sound/boom", 0.3, 3},      {"Sound/axe", 0.2, 3},
        {"Sound/shot", 0.1, 3}, {"Sound/boomerang", 0.3, 3}, {"Sound/wind", 0.5, 3},
    };
    for (const auto& c : cases) {
        auto clip = AssetDatabase::Load<AudioClip>(c.path);
        ASSERT_TRUE(clip) << c.path;
        EXPECT_STREQ(clip->Kind(), "audio");
        // Drops the six characters of "Sound/", so "Sound/bgm" must be named "bgm". The name keeps
        // the letter case of the requested path, since the table asks for both "BGM" and "bgm".
        EXPECT_EQ(clip->name(), std::string(c.path).substr(6));
        EXPECT_GE(clip->length(), c.minLength) << c.path;
        EXPECT_LE(clip->length(), c.maxLength) << c.path;
        EXPECT_EQ(clip->frequency(), 22050) << c.path;
        EXPECT_EQ(clip->channels(), 1) << c.path;
    }
    // Decoded by the mixer, the length is that of the samples: exactly 24 s for the loop.
    EXPECT_NEAR(AssetDatabase::Load<AudioClip>("Sound/BGM")->length(), 24.0, 1e-3);
}

TEST_F(MixerTest, SourcesPlayThroughTheRealMixer) {
    AudioMixer::Open({"dummy"});
    GameObject* go = GameObject::Create("Host");
    AudioSource* music = go->AddComponent<AudioSource>();
    music->SetClip(AssetDatabase::Load<AudioClip>("Sound/BGM"));
    music->SetLoop(true);
    music->Play();
    AudioSource* fx = go->AddComponent<AudioSource>();
    fx->SetClip(AssetDatabase::Load<AudioClip>("Sound/button"));
    fx->Play();
    // One-shots add voices without replacing the one started by Play: 1 for the music, 1 for Play
    // and 40 here make the 42 busy channels below.
    for (int i = 0; i < 40; ++i) fx->PlayOneShot(fx->clip());
    EXPECT_TRUE(music->isPlaying());
    EXPECT_TRUE(fx->isPlaying());
    EXPECT_EQ(AudioMixer::BusyChannels(), 42);
    // The button clip lasts about 0.09 s, so half a second outlasts it, while the music loops on.
    Advance(0.5);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_FALSE(fx->isPlaying());
    music->Pause();
    music->UnPause();
    music->Stop();
    // Only the music was stopped by hand; zero also shows that the 41 button voices gave their
    // channels back on their own.
    EXPECT_EQ(AudioMixer::BusyChannels(), 0);
}

TEST_F(MixerTest, AFileThatCannotBeDecodedIsLoggedAndReadsAsNothing) {
    AudioMixer::Open({"dummy"});
    const auto dir = std::filesystem::temp_directory_path() / "td_audio_broken";
    std::filesystem::create_directories(dir / "Sound");
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before Load reads them. They start like a WAV file but hold no valid chunk.
    std::ofstream(dir / "Sound" / "broken.wav", std::ios::binary) << "RIFF....WAVEnot really";
    AssetDatabase::AddOverlay(dir.string());
    ScopedLogCapture log;
    EXPECT_EQ(AssetDatabase::Load<AudioClip>("Sound/broken"), nullptr);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "broken.wav")) << "the error names the file";
    std::filesystem::remove_all(dir);
}

TEST_F(MixerTest, WithoutAnyMixerSoundsAreTrackedButNotHeard) {
    ScopedLogCapture log;
    AudioMixer::Open({"no-such-driver", "no-other-driver"});
    EXPECT_FALSE(AudioMixer::HasOutput());
    // Two drivers fail, yet one warning covers the whole list.
    EXPECT_EQ(log->Count("no mixer could be opened"), 1u) << "logged once";
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "no mixer could be opened"));

    // Lengths still come from the files, WAV and Ogg alike.
    auto button = AssetDatabase::Load<AudioClip>("Sound/button");
    auto bgm = AssetDatabase::Load<AudioClip>("Sound/BGM");
    ASSERT_TRUE(button && bgm);
    EXPECT_NEAR(button->length(), 0.09, 1e-3);
    // A sample at 22050 Hz lasts about 45 microseconds, so this tolerance demands the exact frame
    // count.
    EXPECT_NEAR(bgm->length(), 24.0, 1e-6);

    AudioSource* s = GameObject::Create("Host")->AddComponent<AudioSource>();
    s->SetClip(button);
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    Advance(0.1);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(log->Count("no mixer could be opened"), 1u) << "playing does not log again";
}

TEST_F(MixerTest, ReopeningEndsTheVoicesOfTheOldOutput) {
    AudioMixer::Open({"dummy"});
    AudioSource* s = GameObject::Create("Host")->AddComponent<AudioSource>();
    s->SetClip(AssetDatabase::Load<AudioClip>("Sound/win"));
    s->Play();
    AudioMixer::Open({"dummy"});
    EXPECT_FALSE(s->isPlaying());
    s->Play();
    EXPECT_TRUE(s->isPlaying()) << "a clip from the old output still plays its time on the new one";
}

}  // namespace
}  // namespace td::test
