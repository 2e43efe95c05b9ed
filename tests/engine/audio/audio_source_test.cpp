/*
 * Checks how audio sources start, hold and end their sounds on the mixer's channels as game time
 * passes. A test creates sources, gives them clips, moves the clock with Advance and then compares
 * two views: what the source says of itself and what the recording backend holds for the channel.
 * The mixer and the listener volume are static, so a count of busy channels covers the sounds of
 * all sources in a test, one-shots included.
 */
#include "engine/audio/audio_source.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_test_support.h"
#include "engine/core/gameobject.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"

namespace td::test {
namespace {

class AudioSourceTest : public AudioTest {
  protected:
    AudioSource* NewSource(const char* name = "Speaker") {
        return GameObject::Create(name)->AddComponent<AudioSource>();
    }
    // Finds the channel by the clip's data, so the source must have a clip and nothing else may be
    // playing the same one. A channel on pause still counts as playing in the backend, which is
    // why tests can use this on paused sources.
    const RecordingBackend::ChannelState& ChannelOf(const AudioSource* s) {
        // Every test below has exactly one sound per channel; find the one playing s's clip.
        for (auto& [index, c] : backend->channels)
            if (c.playing && c.data == s->clip()->data()) return c;
        // Static because a reference is returned. The failure is recorded but the test goes on,
        // reading this idle state.
        static RecordingBackend::ChannelState none;
        ADD_FAILURE() << "no channel plays the clip";
        return none;
    }
};

TEST_F(AudioSourceTest, PlaysUntilTheClipRunsOutOnTheGameClock) {
    AudioSource* s = NewSource();
    s->SetClip(MakeClip("beep", 0.5));
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(AudioMixer::BusyChannels(), 1);
    Advance(0.4);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.4, 1e-3);
    Advance(0.11);
    EXPECT_FALSE(s->isPlaying()) << "a 0.5 s clip is over after 0.51 s";
    EXPECT_EQ(AudioMixer::BusyChannels(), 0) << "its channel is free again";
}

TEST_F(AudioSourceTest, LoopingClipNeverRunsOut) {
    AudioSource* s = NewSource();
    s->SetClip(MakeClip("loop", 0.5));
    s->SetLoop(true);
    s->Play();
    // Six full passes of 0.5 s take 3.0 s, which leaves 0.2 s into the seventh.
    Advance(3.2);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.2, 1e-3) << "position wraps around the clip";
    EXPECT_TRUE(ChannelOf(s).loop);
}

TEST_F(AudioSourceTest, PauseHoldsThePositionAndUnPauseContinues) {
    AudioSource* s = NewSource();
    s->SetClip(MakeClip("tune", 1.0));
    s->Play();
    Advance(0.3);
    s->Pause();
    EXPECT_FALSE(s->isPlaying()) << "a paused source is not playing";
    EXPECT_TRUE(s->isPaused());
    EXPECT_TRUE(ChannelOf(s).paused);
    // Longer than the whole clip: if time still counted during the pause, the sound would be over.
    Advance(5.0);
    EXPECT_NEAR(s->time(), 0.3, 1e-3);
    s->UnPause();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_FALSE(ChannelOf(s).paused);
    // Brings the clip to 0.95 of its 1 s; the next 0.1 s takes it past the end.
    Advance(0.65);
    EXPECT_TRUE(s->isPlaying()) << "0.3 + 0.65 s of a 1 s clip";
    Advance(0.1);
    EXPECT_FALSE(s->isPlaying());
}

// The app leaving the screen holds every sound that plays and lets them go on when it is back;
// a sound its source paused stays paused, and one unpaused meanwhile waits for the output.
TEST_F(AudioSourceTest, HoldingTheOutputPausesWhatPlaysAndLeavesWhatASourcePausedAlone) {
    AudioSource* music = NewSource("Music");
    music->SetClip(MakeClip("music", 5.0));
    music->Play();
    AudioSource* held = NewSource("Held");
    held->SetClip(MakeClip("held", 5.0));
    held->Play();
    AudioSource* later = NewSource("Later");
    later->SetClip(MakeClip("later", 5.0));
    later->Play();
    // The clips last 5 s, so no sound runs out during the test and each change comes from a pause
    // or a hold.
    Advance(0.2);
    held->Pause();
    later->Pause();

    AudioMixer::SetOutputPaused(true);
    EXPECT_TRUE(ChannelOf(music).paused);
    // A pause by the source and a hold of the output are separate reasons for silence. The channel
    // runs only when neither applies, so lifting the pause alone isn't enough.
    later->UnPause();  // its source lets it go while the output is held
    EXPECT_TRUE(ChannelOf(later).paused) << "it waits for the output";

    AudioMixer::SetOutputPaused(false);
    EXPECT_FALSE(ChannelOf(music).paused);
    EXPECT_FALSE(ChannelOf(later).paused);
    // Searches by clip data alone, without the playing condition that ChannelOf has.
    bool heldPaused = false;
    for (auto& [index, c] : backend->channels)
        if (c.data == held->clip()->data()) heldPaused = c.paused;
    EXPECT_TRUE(heldPaused) << "paused by its source, it stays paused";
    EXPECT_TRUE(held->isPaused());
    EXPECT_TRUE(music->isPlaying());
}

TEST_F(AudioSourceTest, PlayRestartsAndAnotherClipStops) {
    AudioSource* s = NewSource();
    auto first = MakeClip("first", 1.0);
    s->SetClip(first);
    s->Play();
    Advance(0.8);
    // Play on a source that is already playing starts its clip again from 0.
    s->Play();
    EXPECT_NEAR(s->time(), 0.0, 1e-6);
    Advance(0.8);
    EXPECT_TRUE(s->isPlaying()) << "restarted at 0.8 s, so it runs until 1.8 s";

    // The same clip object is assigned again, so the source must compare before it stops anything.
    s->SetClip(first);
    EXPECT_TRUE(s->isPlaying()) << "the same clip again changes nothing";
    s->SetClip(MakeClip("second", 1.0));
    EXPECT_FALSE(s->isPlaying()) << "assigning another clip stops the source";
    EXPECT_EQ(AudioMixer::BusyChannels(), 0);
}

TEST_F(AudioSourceTest, PlayWithoutAClipPlaysNothing) {
    AudioSource* s = NewSource();
    s->Play();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(AudioMixer::BusyChannels(), 0);
}

TEST_F(AudioSourceTest, VolumeIsLimitedAndMuteSilencesWithoutStopping) {
    AudioSource* s = NewSource();
    s->SetClip(MakeClip("hum", 2.0));
    const std::pair<float, float> limits[] = {{1.5f, 1.0f}, {-2.0f, 0.0f}, {0.25f, 0.25f}};
    for (auto [set, expected] : limits) {
        s->SetVolume(set);
        EXPECT_FLOAT_EQ(s->volume(), expected) << "set " << set;
    }
    s->SetVolume(0.5f);
    s->Play();
    // The channel gets the source's volume on Play. The changes below reach the running channel at
    // once, with no Advance in between.
    EXPECT_FLOAT_EQ(ChannelOf(s).volume, 0.5f);
    s->SetMute(true);
    EXPECT_FLOAT_EQ(ChannelOf(s).volume, 0.0f);
    EXPECT_TRUE(s->isPlaying()) << "mute does not stop";
    // A volume set during mute is stored but not sent to the channel; unmuting then applies the
    // 0.7, not the 0.5 from before.
    s->SetVolume(0.7f);
    EXPECT_FLOAT_EQ(ChannelOf(s).volume, 0.0f) << "still muted";
    s->SetMute(false);
    EXPECT_FLOAT_EQ(ChannelOf(s).volume, 0.7f);
}

TEST_F(AudioSourceTest, SourcesAndOneShotsEachHoldTheirOwnChannel) {
    GameObject* go = GameObject::Create("Host");
    AudioSource* music = go->AddComponent<AudioSource>();
    // Two sources on one object keep separate state: the music loops on while the other plays its
    // one-shots.
    AudioSource* effects = go->AddComponent<AudioSource>();
    music->SetClip(MakeClip("music", 10.0));
    music->SetLoop(true);
    music->Play();
    auto pop = MakeClip("pop", 0.2);
    // Twenty one-shots and the music make 21 busy channels. No call may cut off or reuse the
    // channel of an earlier one.
    for (int i = 0; i < 20; ++i) effects->PlayOneShot(pop, 0.5f);
    EXPECT_EQ(effects->playingOneShots(), 20) << "one-shots overlap";
    EXPECT_EQ(AudioMixer::BusyChannels(), 21);
    EXPECT_GE(backend->channelCount, 21) << "the mixer made more channels when all were busy";
    EXPECT_FALSE(effects->isPlaying()) << "one-shots are not the source's own clip";
    int quiet = 0;
    for (auto& [index, c] : backend->channels)
        if (c.playing && c.data == pop->data() && c.volume == 0.5f) ++quiet;
    EXPECT_EQ(quiet, 20) << "each one-shot plays at volume x its scale";
    // Just past the 0.2 s of each one-shot, so their channels are given back without a Stop.
    Advance(0.25);
    EXPECT_EQ(effects->playingOneShots(), 0);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(AudioMixer::BusyChannels(), 1);
}

TEST_F(AudioSourceTest, StopAndPauseReachOneShotsToo) {
    AudioSource* s = NewSource();
    auto pop = MakeClip("pop", 0.5);
    s->PlayOneShot(pop);
    s->PlayOneShot(pop);
    // Uses up 0.2 s of each 0.5 s sound. The 1.0 s spent paused must not count, so 0.3 s remain
    // and the 0.35 s after UnPause ends both.
    Advance(0.2);
    s->Pause();
    // Paused one-shots aren't counted as playing, yet they are kept, as the count of 2 after
    // UnPause shows.
    EXPECT_EQ(s->playingOneShots(), 0);
    Advance(1.0);
    s->UnPause();
    EXPECT_EQ(s->playingOneShots(), 2) << "0.3 s of each were left when they were paused";
    Advance(0.35);
    EXPECT_EQ(s->playingOneShots(), 0);
    s->PlayOneShot(pop);
    s->Stop();
    EXPECT_EQ(s->playingOneShots(), 0);
    EXPECT_EQ(AudioMixer::BusyChannels(), 0);
}

TEST_F(AudioSourceTest, DisabledSourcesDoNotPlayAndDisablingStops) {
    AudioSource* s = NewSource();
    auto clip = MakeClip("tone", 5.0);
    s->SetClip(clip);
    s->Play();
    s->SetEnabled(false);
    EXPECT_FALSE(s->isPlaying()) << "disabling stops";
    // Capturing starts after the source was disabled, so the count of 2 comes from the two calls
    // below, one message each.
    ScopedLogCapture log;
    s->Play();
    s->PlayOneShot(clip);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->playingOneShots(), 0);
    EXPECT_EQ(log->Count("cannot play a disabled audio source"), 2u);
    s->SetEnabled(true);
    // The component is enabled again here, so only the inactive object can keep it from playing.
    s->gameObject()->SetActive(false);
    s->Play();
    EXPECT_FALSE(s->isPlaying()) << "an inactive object does not play either";
}

TEST_F(AudioSourceTest, OneShotWithoutAClipWarns) {
    AudioSource* s = NewSource();
    ScopedLogCapture log;
    s->PlayOneShot(nullptr);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "PlayOneShot: no clip"));
    EXPECT_EQ(AudioMixer::BusyChannels(), 0);
}

TEST_F(AudioSourceTest, DestroyingASourceFreesItsChannels) {
    AudioSource* s = NewSource();
    s->SetClip(MakeClip("long", 30.0));
    s->Play();
    // The source's own sound and a one-shot of the same clip take a channel each.
    s->PlayOneShot(s->clip());
    EXPECT_EQ(AudioMixer::BusyChannels(), 2);
    Destroy(s->gameObject());
    // Destroy is a request that the world's tick carries out, so the channels are counted after
    // it. The clip lasts 30 s and can't have run out by itself.
    world->Tick(1.0f / 60);
    EXPECT_EQ(AudioMixer::BusyChannels(), 0);
}

TEST_F(AudioSourceTest, ListenerVolumeIsTheLimitedMasterVolume) {
    GameObject::Create("Ears")->AddComponent<AudioListener>();
    // The volume is set on the class, not on the listener created above, and is passed on to the
    // backend as its master volume.
    AudioListener::SetVolume(0.3f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.3f);
    EXPECT_FLOAT_EQ(backend->master, 0.3f);
    AudioListener::SetVolume(4.0f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
}

TEST_F(AudioSourceTest, FieldsLoadAndCopyWithTheComponent) {
    const ComponentType* type = ComponentRegistry::Find("AudioSource");
    // Fatal, because `type` is used for every step below.
    ASSERT_NE(type, nullptr);
    for (const char* field : {"clip", "loop", "volume", "mute"})
        EXPECT_NE(type->FindField(field), nullptr) << field;

    AudioSource* s = NewSource();
    LoadContext ctx;
    ctx.file = "test";
    // Loads fields one at a time through their registered loaders, as scene data would. A JSON
    // null means no clip, whereas a name that can't be found throws a SceneError instead of
    // leaving the source silently empty.
    type->FindField("loop")->load(*s, Json(true), ctx);
    type->FindField("clip")->load(*s, Json(nullptr), ctx);
    EXPECT_TRUE(s->loop());
    EXPECT_EQ(s->clip(), nullptr);
    EXPECT_THROW(type->FindField("clip")->load(*s, Json("Sound/no_such_sound"), ctx), SceneError);

    s->SetClip(MakeClip("copied", 0.1));
    AudioSource* copy = NewSource("Copy");
    // Takes over the clip just assigned as well as the loop flag loaded from JSON above. The clip
    // itself isn't duplicated: both sources point to the same one.
    CopyFields(*s, *copy, RemapContext{});
    EXPECT_EQ(copy->clip(), s->clip()) << "a copy shares the clip";
    EXPECT_TRUE(copy->loop());
}

}  // namespace
}  // namespace td::test
