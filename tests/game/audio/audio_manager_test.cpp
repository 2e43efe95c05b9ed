/*
 * Exercises the audio manager's volumes, its background and effect channels, its cache of recent
 * clips and its state dump against a silent mixer. Tests either build a manager alone on its own
 * host or bring up the whole hub, where clips also pass through the asset manager. The clip cache
 * and the globals are static and outlive a manager, so the fixture resets them before and after
 * each test. Time moves only when a test advances it, which lets several effects fall in the same
 * instant.
 */
#include "game/audio/audio_manager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/asset_database.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_test_support.h"
#include "engine/core/gameobject.h"
#include "engine/core/log.h"
#include "engine/core/state_dump.h"
#include "game/audio/install.h"
#include "game/data/assets_manager.h"
#include "game/data/install.h"
#include "game/frame/globals.h"
#include "game/frame/install.h"
#include "game/frame/main.h"

namespace td::test {
namespace {

namespace fs = std::filesystem;

// A world with the packaged sounds plus eleven short test clips "t0".."t10" in an overlay, the
// silent-but-tracking mixer, and a fresh clip cache.
// The audio manager with the hub's frame and asset manager, installed before any factory is
// replaced.
struct GameAudioModules {
    GameAudioModules() {
        InstallFrameComponents();
        InstallDataComponents();
        InstallGameAudioComponents();
    }
};

// The module installer is a base class so that it runs before this constructor's body and before
// the members of derived fixtures, which replace some of the installed factories.
class AudioManagerTest : public AudioTest, private GameAudioModules {
  protected:
    AudioManagerTest() {
        AudioMixer::Install(std::make_unique<SilentAudioBackend>());
        AudioManager::ResetCacheForTests();
        Globals::ResetForTests();
        // The process id keeps test processes running side by side out of each other's directory.
        m_dir = fs::temp_directory_path() / ("td_audio_manager_" + std::to_string(::getpid()));
        fs::create_directories(m_dir / "Sound");
        // Eleven clips are one more than the cache keeps, so loading them all forces exactly one
        // out.
        for (int i = 0; i <= 10; ++i)
            std::ofstream(m_dir / "Sound" / ("t" + std::to_string(i) + ".wav"), std::ios::binary)
                << MakeWav(2205);
        AssetDatabase::ClearOverlays();
        AssetDatabase::AddOverlay(m_dir.string());
        AssetDatabase::SetRoot(TD_SOURCE_ASSET_ROOT);
    }
    // The static state is cleared here because nothing else ends it with the test, and the overlay
    // is dropped before its directory is deleted. Members go after this body, so the standalone
    // manager still exists during the resets.
    ~AudioManagerTest() override {
        Globals::ResetForTests();
        AudioManager::ResetCacheForTests();
        AssetDatabase::ClearOverlays();
        fs::remove_all(m_dir);
    }

    // A manager on its own host, with no hub: loads go to the package every time.
    AudioManager& Standalone() {
        // A second call destroys the previous manager, so a reference from an earlier call must
        // not be used after it.
        m_standalone = std::make_unique<AudioManager>(GameObject::Create("AudioHost"));
        // The sources exist only after Init; before it bgSource() is null.
        m_standalone->Init();
        return *m_standalone;
    }

    static std::vector<std::string> CachedNames() {
        std::vector<std::string> names;
        // The list is null until a first Init has made it; the result is then empty, the same as
        // for a cache without entries. Names keep the cache's order, oldest first.
        if (const auto* audios = AudioManager::audios())
            for (const auto& a : *audios) names.push_back(a.name);
        return names;
    }

    int PlayingEffects(const AudioManager& m) const {
        int n = 0;
        // A paused channel does not count as playing, which the pause test relies on.
        for (int i = 0; i < AudioManager::EffectChannels; ++i) n += m.efSource(i)->isPlaying();
        return n;
    }

  private:
    fs::path m_dir;
    std::unique_ptr<AudioManager> m_standalone;
};

// The hub as the game scene brings it up, with only the audio and asset managers registered.
class HubAudioTest : public AudioManagerTest {
  protected:
    // Empty factories leave these managers out. As members they are in place before a test body
    // can call StartHub, and they come after the base fixture's installs, so they override those
    // registrations.
    HubAudioTest()
        : m_noTimers(AppConst::TimerManager, {}),
          m_noUi(AppConst::UIManager, {}),
          m_noConfig(AppConst::ConfigManager, {}),
          m_noEffects(Globals::EffectManagerKey, {}) {}

    // Adding Main brings the hub up at once: the audio manager is fetched right after, with no
    // tick between.
    AudioManager& StartHub() {
        host = GameObject::Create("Main");
        host->AddComponent<Main>();
        AudioManager* m = Globals::Instance().audioManager();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros work only in functions
        // returning void.
        EXPECT_NE(m, nullptr);
        return *m;
    }
    // Each StartHub call overwrites this pointer; it does not destroy the previous host.
    GameObject* host = nullptr;

  private:
    ScopedManagerFactory m_noTimers, m_noUi, m_noConfig;
    ScopedFrameServiceFactory m_noEffects;
};

TEST_F(HubAudioTest, InitPutsTheListenerAndFourChannelsOnTheHostObject) {
    AudioManager& m = StartHub();
    EXPECT_EQ(m.gameObject(), host);
    EXPECT_NE(host->GetComponent<AudioListener>(), nullptr);
    const auto sources = host->GetComponents<AudioSource>();
    // Must hold before the loop, which reads up to index 3: effect channel i sits at i + 1, behind
    // the background source.
    ASSERT_EQ(sources.size(), 4u);
    EXPECT_EQ(sources[0], m.bgSource()) << "the background source comes first";
    EXPECT_TRUE(m.bgSource()->loop());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sources[size_t(i) + 1], m.efSource(i));
        EXPECT_FALSE(m.efSource(i)->loop());
    }
    // Init sets these starting volumes; a manager that has not been initialised reports 1 for
    // both.
    EXPECT_FLOAT_EQ(m.bgVolume(), 0.6f);
    EXPECT_FLOAT_EQ(m.efVolume(), 0.8f);
    EXPECT_FLOAT_EQ(m.bgSource()->volume(), 0.6f);
    EXPECT_FLOAT_EQ(m.efSource(2)->volume(), 0.8f);
    ASSERT_NE(AudioManager::audios(), nullptr) << "the first Init makes the cache";
}

TEST_F(AudioManagerTest, VolumesBeforeInitAreOneAndStayOnTheManager) {
    AudioManager m(GameObject::Create("Host"));
    EXPECT_FLOAT_EQ(m.bgVolume(), 1.0f);
    EXPECT_FLOAT_EQ(m.efVolume(), 1.0f);
    m.bgVolume(0.3f);  // no sources yet: only stored
    EXPECT_FLOAT_EQ(m.bgVolume(), 0.3f);
    EXPECT_EQ(m.bgSource(), nullptr);
}

TEST_F(AudioManagerTest, VolumesAreLimitedToZeroToOneAndReachTheSources) {
    AudioManager& m = Standalone();
    // Each pair is the value set and the value expected back: 1.5 is cut to 1 and -2 raised to 0,
    // while both limits and a value between them pass unchanged.
    const std::pair<float, float> cases[] = {
        {1.5f, 1.0f}, {-2.0f, 0.0f}, {0.35f, 0.35f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
    for (auto [set, expected] : cases) {
        m.bgVolume(set);
        m.efVolume(set);
        EXPECT_FLOAT_EQ(m.bgVolume(), expected) << set;
        EXPECT_FLOAT_EQ(m.efVolume(), expected) << set;
        EXPECT_FLOAT_EQ(m.bgSource()->volume(), expected) << set;
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(m.efSource(i)->volume(), expected) << set;
    }
}

TEST_F(AudioManagerTest, FourEffectsInOneFramePlayThreeAndDropTheFourth) {
    AudioManager& m = Standalone();
    // Fetched beforehand so the channels' clips can be compared by pointer; PlayEF then finds the
    // same objects in the cache.
    auto first = m.GetAudioClip("t1");
    auto fourth = m.GetAudioClip("t4");
    m.PlayEF("t1");
    m.PlayEF("t2");
    m.PlayEF("t3");
    // No time has passed since the first effect, so all three channels are still busy.
    m.PlayEF("t4");
    EXPECT_EQ(PlayingEffects(m), 3);
    EXPECT_EQ(m.efSource(0)->clip(), first) << "the channels fill in order";
    for (int i = 0; i < 3; ++i) EXPECT_NE(m.efSource(i)->clip(), fourth) << "the fourth is dropped";
    Advance(0.11);  // the 0.1 s clips are over
    EXPECT_EQ(PlayingEffects(m), 0) << "dropped, not queued";
    m.PlayEF("t4");
    EXPECT_EQ(m.efSource(0)->clip(), fourth) << "a free channel takes the next effect";
    EXPECT_TRUE(m.efSource(0)->isPlaying());
}

TEST_F(AudioManagerTest, EffectsAtVolumeZeroAreNotStarted) {
    AudioManager& m = Standalone();
    m.efVolume(0);
    m.PlayEF("t1");
    EXPECT_EQ(PlayingEffects(m), 0);
    // The volume check comes before the clip is assigned, unlike PlayBG, which puts the clip on
    // its source even at volume zero.
    EXPECT_EQ(m.efSource(0)->clip(), nullptr);
}

TEST_F(AudioManagerTest, CacheKeepsTheTenNewestNamesOldestFirst) {
    AudioManager& m = Standalone();
    // Holding every clip matters for the later inequality check: if t0 were freed on leaving the
    // cache, its reload could land at the same address and look like the same clip.
    std::vector<std::shared_ptr<AudioClip>> clips;
    for (int i = 0; i <= 10; ++i) clips.push_back(m.GetAudioClip("t" + std::to_string(i)));
    EXPECT_EQ(CachedNames(),
              (std::vector<std::string>{"t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9", "t10"}));

    // The cache goes by order of loading, not of use, so asking for t5 again does not protect it
    // from being dropped in its turn.
    EXPECT_EQ(m.GetAudioClip("t5"), clips[5]) << "a hit returns the cached clip";
    EXPECT_EQ(CachedNames().back(), "t10") << "and does not move the entry";

    auto again = m.GetAudioClip("t0");
    ASSERT_TRUE(again);
    EXPECT_NE(again, clips[0]) << "t0 fell out, so it is loaded anew";
    EXPECT_EQ(CachedNames(),
              (std::vector<std::string>{"t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9", "t10", "t0"}))
        << "and t1, the oldest, makes room";
}

TEST_F(AudioManagerTest, AMissingSoundIsCachedAsNothingAndPlaysNothing) {
    AudioManager& m = Standalone();
    // Must be listening before the first lookup, since that is the only one expected to log.
    ScopedLogCapture log;
    EXPECT_EQ(m.GetAudioClip("nope"), nullptr);
    EXPECT_EQ(m.GetAudioClip("nope"), nullptr);
    EXPECT_EQ(log->Count("Sound/nope"), 1u) << "looked up once, then answered from the cache";
    EXPECT_EQ(CachedNames(), std::vector<std::string>{"nope"});

    // t1 takes channel 0, so the missing sound is aimed at channel 1 and the check below knows
    // where to look.
    m.PlayEF("t1");
    m.PlayEF("nope");
    EXPECT_EQ(PlayingEffects(m), 1);
    EXPECT_EQ(m.efSource(1)->clip(), nullptr) << "the next free channel gets no clip";
}

TEST_F(AudioManagerTest, BackgroundWaitsForAVolumeAboveZero) {
    AudioManager& m = Standalone();
    auto bgm = m.GetAudioClipFromLocal("BGM");
    ASSERT_TRUE(bgm);
    m.bgVolume(0);
    m.PlayBG(bgm);
    EXPECT_EQ(m.bgSource()->clip(), bgm) << "the clip is put on the source";
    EXPECT_FALSE(m.bgSource()->isPlaying()) << "but not started";
    // Without an argument PlayBG uses the clip already on the source, here still held back by the
    // zero volume.
    m.PlayBG();
    EXPECT_FALSE(m.bgSource()->isPlaying());
    m.bgVolume(0.5f);
    m.PlayBG();
    EXPECT_TRUE(m.bgSource()->isPlaying());
    Advance(30);
    EXPECT_TRUE(m.bgSource()->isPlaying()) << "the background loops";
}

TEST_F(AudioManagerTest, BackgroundByNameBypassesTheClipCache) {
    AudioManager& m = Standalone();
    m.PlayBG("BGM");
    ASSERT_TRUE(m.bgSource()->clip());
    EXPECT_EQ(m.bgSource()->clip()->name(), "BGM");
    EXPECT_TRUE(m.bgSource()->isPlaying());
    // Background music takes none of the ten places kept for recent clips.
    EXPECT_TRUE(CachedNames().empty());
    // The music playing before is removed too; a failed lookup does not leave the old tune
    // running.
    m.PlayBG("nothing_here");
    EXPECT_EQ(m.bgSource()->clip(), nullptr) << "a missing background leaves the channel empty";
    EXPECT_FALSE(m.bgSource()->isPlaying());
}

TEST_F(AudioManagerTest, PauseStopAndClearActOnBothKindsOfChannel) {
    AudioManager& m = Standalone();
    m.PlayBG("BGM");
    m.PlayEF("button");
    m.PlayEF("win");
    m.PauseAll();
    EXPECT_TRUE(m.bgSource()->isPaused());
    EXPECT_TRUE(m.efSource(0)->isPaused());
    EXPECT_TRUE(m.efSource(1)->isPaused());
    EXPECT_EQ(PlayingEffects(m), 0);

    m.PlayAll();
    EXPECT_TRUE(m.bgSource()->isPlaying()) << "PlayAll starts the background only";
    EXPECT_EQ(PlayingEffects(m), 0);

    // Started again so that StopAll finds both the background and an effect sounding.
    m.PlayEF("win");
    m.StopAll();
    EXPECT_FALSE(m.bgSource()->isPlaying());
    EXPECT_EQ(PlayingEffects(m), 0);
    EXPECT_TRUE(m.bgSource()->clip()) << "stopping keeps the clips";

    m.PlayEF("button");
    m.ClearAll();
    EXPECT_EQ(m.bgSource()->clip(), nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m.efSource(i)->clip(), nullptr);
    // Asks the mixer itself, so a channel still held after its source lost the clip would show up.
    EXPECT_EQ(AudioMixer::BusyChannels(), 0);
    m.PlayAll();
    EXPECT_FALSE(m.bgSource()->isPlaying()) << "nothing to start once cleared";
}

TEST_F(AudioManagerTest, TheSoundSwitchSequence) {
    // What the game screen's sound switch does: on -> PlayBG("BGM"); off -> StopBG, then StopAll.
    AudioManager& m = Standalone();
    m.PlayBG("BGM");
    m.PlayEF("boom");
    m.PlayEF("wind");
    m.StopBG();
    // Reaches a background that StopBG has already stopped; the PlayBG further down shows that
    // stopping twice does not keep the music from starting again.
    m.StopAll();
    EXPECT_FALSE(m.bgSource()->isPlaying());
    EXPECT_EQ(PlayingEffects(m), 0);
    EXPECT_EQ(AudioMixer::BusyChannels(), 0) << "nothing is left sounding";
    m.PlayBG("BGM");
    EXPECT_TRUE(m.bgSource()->isPlaying());
    EXPECT_EQ(m.bgSource()->clip()->name(), "BGM");
}

TEST_F(HubAudioTest, ClipsComeThroughTheAssetManagersCache) {
    AudioManager& m = StartHub();
    auto* assets = Globals::Instance().assetsManager();
    ASSERT_NE(assets, nullptr);
    auto a = m.GetAudioClipFromLocal("button");
    ASSERT_TRUE(a);
    EXPECT_EQ(m.GetAudioClipFromLocal("button"), a) << "the asset manager answers the second time";
    // The asset manager's key is the sound name with "Sound/" in front. Getting the same pointer
    // shows that both paths share one cached object.
    EXPECT_EQ(assets->GetAsset("Sound/button", true), a);
    EXPECT_EQ(m.GetAudioClipFromLocal("no_such_sound"), nullptr);
}

TEST_F(HubAudioTest, PreloadedClipsWaitInTheAssetManagerAndLeaveTheRecentNamesAlone) {
    AudioManager& m = StartHub();
    auto* assets = Globals::Instance().assetsManager();
    ASSERT_NE(assets, nullptr);
    m.GetAudioClip("t0");
    // Taken after t0 is loaded, so the growth of three comes from t1, t2 and the missing name
    // alone. Two caches are involved: the asset manager's, which Preload fills, and the list of
    // recent names, which it leaves untouched.
    const size_t before = assets->cachedCount();
    m.Preload({"t1", "t2", "no_such_sound"});
    EXPECT_EQ(assets->cachedCount(), before + 3) << "a missing sound is remembered as missing";
    EXPECT_EQ(CachedNames(), std::vector<std::string>{"t0"}) << "only plays enter the recent names";
    auto t1 = assets->GetAsset("Sound/t1", true);
    ASSERT_TRUE(t1);
    EXPECT_EQ(m.GetAudioClip("t1"), t1) << "the first play finds the preloaded clip";
    EXPECT_EQ((CachedNames()), (std::vector<std::string>{"t0", "t1"}));
}

TEST_F(HubAudioTest, TheCacheOutlivesTheManager) {
    AudioManager& m = StartHub();
    m.GetAudioClip("t3");
    m.PlayEF("t3");
    // Takes the first hub down completely before the second starts: the globals are deposed, the
    // host is destroyed, and a tick passes before the reset. The manager reference from above must
    // not be used after this. The name list survives because it is static and ResetCacheForTests
    // is not called in between.
    Globals::Instance().Depose();
    Destroy(host);
    world->Tick(1.0f / 60);
    Globals::ResetForTests();

    AudioManager& second = StartHub();
    EXPECT_EQ(CachedNames(), std::vector<std::string>{"t3"});
    EXPECT_FLOAT_EQ(second.bgVolume(), 0.6f);
    second.PlayEF("t3");
    EXPECT_TRUE(second.efSource(0)->isPlaying());
}

TEST_F(AudioManagerTest, AManagerWithoutAHostLogsAndStaysSilent) {
    // With no host there is nothing to put sources on, yet Init still sets the starting volumes,
    // and the play and stop calls must cope with absent channels.
    AudioManager m(nullptr);
    ScopedLogCapture log;
    m.Init();
    EXPECT_TRUE(log->Contains(LogLevel::Error, "AudioManager: no host object"));
    EXPECT_FLOAT_EQ(m.bgVolume(), 0.6f);
    m.PlayBG("BGM");
    m.PlayEF("button");
    m.StopAll();
    EXPECT_EQ(AudioMixer::BusyChannels(), 0);
}

TEST_F(AudioManagerTest, ASecondInitKeepsTheSameChannels) {
    AudioManager& m = Standalone();
    AudioSource* bg = m.bgSource();
    m.PlayBG("BGM");
    // Init must recognise its existing sources: adding new ones would give eight components, and
    // resetting the old ones would cut off the music.
    m.Init();
    EXPECT_EQ(m.bgSource(), bg);
    EXPECT_EQ(m.gameObject()->GetComponents<AudioSource>().size(), 4u);
    EXPECT_TRUE(bg->isPlaying());
}

TEST_F(HubAudioTest, TheStateDumpShowsTheChannels) {
    AudioManager& m = StartHub();
    m.PlayBG("BGM");
    m.PlayEF("boom");
    // The copy is const, and nlohmann's const operator[] does not add absent keys, so every key
    // read below has to be in the dump.
    const Json audio = StateDump::Collect()["audio"];
    EXPECT_EQ(audio["background"]["clip"], "BGM");
    EXPECT_EQ(audio["background"]["playing"], true);
    EXPECT_EQ(audio["effects"][0]["clip"], "boom");
    // An empty channel is written as JSON null, which compares equal to nullptr.
    EXPECT_EQ(audio["effects"][1]["clip"], nullptr);
    // BGM is missing from the list because background clips bypass this cache.
    EXPECT_EQ(audio["cache"], Json::array({"boom"}));
    EXPECT_FLOAT_EQ(audio["efVolume"].get<float>(), 0.8f);
}

}  // namespace
}  // namespace td::test
