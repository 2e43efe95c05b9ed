/*
 * Brings up the process-wide services (log, screen, clock, random numbers, assets, preferences,
 * audio) and then the one World that runs on them, and takes them down again in a fixed order.
 * Start must succeed before Frame, FindPress or Press, which use the world without testing for it.
 * A frame runs the hooks and then ticks the world. Scripted presses go through the UI's own press
 * planning and set a pointer that stays down until it is lifted.
 */
#include "app/game_host.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "app/game_modules.h"
#include "engine/app/session_close.h"
#include "engine/assets/asset_database.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/app_hooks.h"
#include "engine/core/log.h"
#include "engine/core/platform_info.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/glyph_mesh.h"
#include "platform/ad_policy.h"
#include "engine/ui/atlas_text_source.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_install.h"
#include "engine/ui/ui_system.h"
#include "game/ui/game_ui_install.h"
#include "game/ui/language.h"
#include "platform/network.h"
#include "platform/outside_services.h"

namespace td {

// Stops at the first problem found and changes no setting: the ad policy is parsed into a scratch
// object that is thrown away.
bool CheckHostOptions(const HostOptions& o, std::string& error) {
    // With an error_code, is_directory does not throw; a path that cannot be examined counts as no
    // directory.
    std::error_code ec;
    for (auto& dir : o.overlays)
        if (!std::filesystem::is_directory(dir, ec)) {
            error = "--assets: the asset folder '" + dir + "' does not exist";
            return false;
        }
    AdPolicy scratch;
    std::string why;
    if (!o.adsPolicy.empty() && !ParseAdPolicyArg(o.adsPolicy, scratch, why)) {
        error = "--ads: " + why;
        return false;
    }
    if (!logging::CheckTarget(o.logFile, why)) {
        error = "--log: cannot write '" + o.logFile + "': " + why;
        return false;
    }
    return true;
}

GameHost::GameHost() = default;

GameHost::~GameHost() {
    if (m_started) Shutdown();
}

std::string GameHost::ExecutableDir() {
    char buf[4096];
    // readlink does not terminate the text it writes. Asking for one byte less than the buffer
    // holds leaves room for the zero: at most 4095 bytes are read, so the last index written is
    // 4095.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    buf[n] = 0;
    return std::filesystem::path(buf).parent_path().string();
}

bool GameHost::Start(const HostOptions& o, std::string& error) {
    InstallGameModules();
    // Both "" and "-" log to the console with no file; "run.log" logs to that file with the
    // console off.
    logging::Configure(o.logFile.empty() || o.logFile == "-", o.logFile == "-" ? "" : o.logFile);
    Application::SetHeadless(o.headless);
    Application::ResetQuit();
    Screen::SetSize(o.screenWidth, o.screenHeight);
    Time::Reset();
    Random::InitState(o.seed);

    ui::Localization::SetLanguage(o.language.empty() ? SystemLanguage() : o.language);
    // The order here is left, right, top, bottom, unlike the top, bottom, left, right of the
    // command line and HostOptions.
    ui::UiScreen::SetSafeArea({o.safeLeft, o.safeRight, o.safeTop, o.safeBottom});

    AssetDatabase::SetRoot(AssetDatabase::FindDefaultRoot(ExecutableDir()));
    // Overlays are shared by the whole process, so those of an earlier Start are dropped before
    // this run's are added.
    AssetDatabase::ClearOverlays();
    for (auto& dir : o.overlays) {
        std::error_code ec;
        if (!std::filesystem::is_directory(dir, ec)) {
            error = "asset folder '" + dir + "' does not exist";
            return false;
        }
        AssetDatabase::AddOverlay(dir);
    }
    // UI text draws from the shipped fonts' glyph atlas, and the 3D digits are cut from the
    // shipped bold face too: a phone has no font folder to read them from.
    ui::InstallGameFonts();
    if (std::string digits = AssetDatabase::Locate("Fonts/DejaVuSans-Bold"); !digits.empty())
        GlyphMeshes::SetFontPath(digits);

    m_profileDir = o.profileDir.empty() ? DefaultProfileDir() : o.profileDir;
    std::error_code ec;
    // The folder has to exist before the preferences and the event store are opened in it.
    std::filesystem::create_directories(m_profileDir, ec);
    PlayerPrefs::Open(PrefsFileIn(m_profileDir));
    OutsideServices::OpenEventStore(m_profileDir);
    if (!o.adsPolicy.empty() && !OutsideServices::SetAdPolicyFromArg(o.adsPolicy, error)) {
        error = "--ads: " + error;
        return false;
    }
    // The window opens privacy and terms pages in the browser; headless runs only log them.
    InstallDesktopUrlOpener(!o.headless);

    // Headless runs never play through the speakers: the dummy driver keeps every sound's
    // timing without output. The window tries the real device first.
    if (o.headless) AudioMixer::Open({"dummy"});
    else AudioMixer::Open();

    m_world = std::make_unique<World>();
    // The loader must be in place before LoadSceneNow below, which builds the start-up scene
    // through it.
    InstallSceneLoader(*m_world);
    AttachTestAdScreen(*m_world);
    Input::Reset();
    // Set before the scene is loaded, so that when the scene cannot be built, Shutdown still tears
    // down the world and closes the audio and the stores.
    m_started = true;
    if (!m_world->LoadSceneNow(o.startScene)) {
        error = "the start-up scene '" + o.startScene + "' cannot be built (see the log)";
        return false;
    }
    return true;
}

void GameHost::Frame(float dt, float realDt) {
    // The hooks first: what they do to the pointer (the autopilot presses it) counts this frame.
    AppHooks::RunBeforeFrame();
    m_world->Tick(FrameInput::Sample(dt, realDt, m_source));
}

void GameHost::Shutdown() {
    if (!m_started) return;
    // Cleared first, so a second call, such as the destructor's after an explicit Shutdown, does
    // nothing. The hooks then run while the world still exists, and the text source goes only
    // after the world. The stores close last, so what hooks or dying objects write can still be
    // committed.
    m_started = false;
    AppHooks::RunShutdown();
    m_world.reset();
    ui::TextSource::Set(nullptr);
    CloseAudioAndStores();
}

// PlanPress decides whether the control can be pressed and fills in the point or the reason; at
// means something only when the result is not null.
GameObject* GameHost::FindPress(const std::string& name, glm::vec2& at, std::string& why) {
    ui::UiSystem& ui = ui::UiSystem::Of(*m_world);
    GameObject* target = ui.FindUiObject(name);
    return ui.PlanPress(target, at, why) ? target : nullptr;
}

bool GameHost::Press(const std::string& name) {
    if (m_pointer.isDown()) {
        LogWarning("press " + name + ": not pressed: the pointer is already down (release it first)");
        return false;
    }
    glm::vec2 at;
    std::string why;
    GameObject* target = FindPress(name, at, why);
    if (!target) {
        LogWarning("press " + name + ": not pressed: " + why);
        return false;
    }
    char where[64];
    // Rounded for the log only: x = 374.6 is logged as 375, while the pointer gets the exact
    // point.
    std::snprintf(where, sizeof where, " at (%.0f, %.0f)", at.x, at.y);
    Log("press " + name + ": '" + target->transform()->Path() + "'" + where);
    // The world notices the press when the next Frame samples the pointer.
    m_pointer.Down(at);
    return true;
}

}  // namespace td
