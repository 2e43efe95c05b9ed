// Shared set-up of the data tests: a fresh world, a stored-preferences file of the test's own,
// the packaged assets as the asset root, an empty configuration registry and no application
// record in memory. Restart() does what a new start of the app does to the data layer.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/assets/asset_database.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/prefs/player_prefs.h"
#include "game/data/app_data.h"
#include "game/data/config_mng.h"
#include "game/data/install.h"
#include "game/frame/globals.h"
#include "game/frame/install.h"
#include "support/frame_steps.h"

namespace td::test {

namespace fs = std::filesystem;

inline std::string DataFixture(const std::string& relative) {
    return std::string(TD_TEST_FIXTURES) + "/data/" + relative;
}

// The modules the fixture uses, installed before its members replace any factory:
// the profile and config components and managers.
struct DataTestModules {
    DataTestModules() {
        InstallFrameComponents();
        InstallDataComponents();
    }
};

class DataTest : public ::testing::Test, private DataTestModules, public FrameSteps<DataTest> {
  public:
    void StepFrame(float dt) { world->Tick(dt); }

  protected:
    DataTest() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir = fs::temp_directory_path() / ("td_data_" + std::to_string(getpid()) + "_" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        prefsFile = PrefsFileIn(dir.string());
        PlayerPrefs::Open(prefsFile);
        AssetDatabase::ClearOverlays();
        AssetDatabase::SetRoot(TD_SOURCE_ASSET_ROOT);
        Reset();
        world = std::make_unique<World>();
    }
    ~DataTest() override {
        world.reset();
        Reset();
        PlayerPrefs::Close();
        AssetDatabase::ClearOverlays();
        AssetDatabase::SetRoot(TD_SOURCE_ASSET_ROOT);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // A new start of the app: scene objects gone, the store closed and opened again, nothing of
    // the last run left in memory.
    void Restart() {
        world.reset();
        PlayerPrefs::Close();
        Reset();
        PlayerPrefs::Open(prefsFile);
        world = std::make_unique<World>();
    }

    void WriteFile(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    fs::path dir;
    std::string prefsFile;
    std::unique_ptr<World> world;

  private:
    static void Reset() {
        Globals::ResetForTests();
        Time::Reset();
        AppData::ResetInstance();
        ConfigMng::Init({});
    }
};

}  // namespace td::test
