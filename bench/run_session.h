// A headless game session for the run benchmarks: the level runner on a profile folder of its
// own (removed at the end), a road prepared and run until the autopilot has started it, and the
// packaged road with the most elements on it.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/assets/asset_database.h"
#include "game/data/app_data.h"
#include "game/data/user.h"
#include "game/frame/globals.h"
#include "game/gameplay/autopilot/level_runner.h"
#include "game/gameplay/player/game_center.h"
#include "game/gameplay/player/my_game.h"
#include "game/gameplay/road/road_format.h"

namespace td::bench {

// The road with the most elements on it.
inline int BusiestRoad() {
    int best = 1;
    size_t most = 0;
    for (int road = 1; road <= 60; ++road) {
        std::string name = "Road_" + std::to_string(road);
        std::string file = AssetDatabase::Locate("Bundles/Prefab/" + name), text;
        if (file.empty() || !AssetDatabase::ReadFile(file, text)) continue;
        try {
            RoadDesc desc = ParseRoad(text, name);
            if (desc.elements.size() > most) {
                most = desc.elements.size();
                best = road;
            }
        } catch (const std::exception&) {
        }
    }
    return best;
}

struct RunSession {
    std::filesystem::path profile;
    LevelRunner runner;
    // `tag` names the profile folder, so sessions of different benchmarks never share one.
    explicit RunSession(const std::string& tag) {
        profile = std::filesystem::temp_directory_path() / ("td_bench_" + tag + "_" + std::to_string(getpid()));
        LevelRunnerOptions o;
        o.assetRoot = TD_SOURCE_ASSET_ROOT;
        o.profileDir = profile.string();
        std::string error;
        if (!runner.Start(o, error)) throw std::runtime_error(error);
    }
    ~RunSession() {
        runner.Stop();
        std::error_code ec;
        std::filesystem::remove_all(profile, ec);
    }
    bool Running() {
        MyGame* p = MyGame::instance.Get();
        return p && Globals::Instance().CurGameType() == GameType::GameIng && p->isMove && !p->finishing();
    }
    // Prepares the road and runs frames until the autopilot has started the run.
    void Begin(int road, int start) {
        AppData::Instance()._Lv = road;
        User::Instance()->Data().curNumberLv = start;
        GameCenter::Existing()->CSH();
        for (int i = 0; i < 600 && !Running(); ++i) runner.Frame();
    }
};

}  // namespace td::bench
