// One entry per reader of outside data, shared by the libFuzzer harnesses in this folder and the
// bounded mutation loop of the test suite. Each takes the raw bytes of one file (or store, or
// script) and runs the game's own reader on them. A reader may accept the bytes or refuse them
// with its documented error (std::runtime_error and its kinds: SceneError, ConfigError,
// RoadFormatError); anything else -- a crash, a sanitizer report, any other exception -- is a
// fault, and escapes from here so that the harness or the test reports it.
#pragma once
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/anim/controller.h"
#include "engine/assets/scene_io.h"
#include "engine/audio/sound_info.h"
#include "engine/core/script_commands.h"
#include "engine/core/world.h"
#include "engine/render/material.h"
#include "engine/render/render_assets.h"
#include "game/data/app_data.h"
#include "game/data/config_mng.h"
#include "game/data/config_records.h"
#include "game/data/game_data.h"
#include "game/data/saved_record.h"
#include "game/gameplay/road/road_format.h"
#include "game/gameplay/road/road_planner.h"
#include "platform/event_store.h"
#include "platform/events_cli.h"

namespace td::fuzz {

// Runs `read`; true when the reader accepted the input, false when it refused it as documented.
template <class F>
bool Refusable(F&& read) {
    try {
        read();
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

enum class JsonKind { Scene, Template, Settings, Material, Mesh, Controller, Clip };

inline bool JsonAsset(JsonKind kind, std::string_view bytes) {
    const std::string text(bytes);
    return Refusable([&] {
        switch (kind) {
            case JsonKind::Scene:
            case JsonKind::Template: {
                World world;
                Json doc = ParseJsonText(text, "fuzz.prefab");
                auto roots = BuildObjects(world, doc, "fuzz.prefab", kind == JsonKind::Scene);
                for (GameObject* r : roots) {
                    DumpObject(r).dump(-1, ' ', false, Json::error_handler_t::replace);
                    world.DestroyImmediate(r);
                }
                break;
            }
            case JsonKind::Settings: {
                Json doc = ParseJsonText(text, "fuzz.asset");
                doc.dump(-1, ' ', false, Json::error_handler_t::replace);
                break;
            }
            case JsonKind::Material:
                Material::Parse(text, "fuzz.mat");
                break;
            case JsonKind::Mesh:
                ParseMeshFile(text, "fuzz.mesh");
                break;
            case JsonKind::Controller:
                AnimatorController::FromJson(ParseJsonText(text, "fuzz.controller"), "fuzz");
                break;
            case JsonKind::Clip:
                AnimationClip::FromJson(ParseJsonText(text, "fuzz.anim"), "fuzz");
                break;
        }
    });
}

inline bool Scene(std::string_view b) { return JsonAsset(JsonKind::Scene, b); }
inline bool Template(std::string_view b) { return JsonAsset(JsonKind::Template, b); }
inline bool Settings(std::string_view b) { return JsonAsset(JsonKind::Settings, b); }
inline bool MaterialFile(std::string_view b) { return JsonAsset(JsonKind::Material, b); }
inline bool MeshFile(std::string_view b) { return JsonAsset(JsonKind::Mesh, b); }
inline bool Controller(std::string_view b) { return JsonAsset(JsonKind::Controller, b); }
inline bool Clip(std::string_view b) { return JsonAsset(JsonKind::Clip, b); }

inline bool Road(std::string_view bytes) {
    return Refusable([&] {
        RoadDesc road = ParseRoad(std::string(bytes), "Fuzz");
        RoadPlanner::Plan(road, 1, 1.0f);
    });
}

// A configuration table, read as each of the game's tables.
inline bool Table(std::string_view bytes) {
    bool any = false;
    for (const char* name : {"StageConfig", "ShopInfoConfig", "LanguageConfig"}) {
        const ConfigClass* cls = ConfigClassRegistry::Find(name);
        if (!cls) throw std::logic_error(std::string("no record class ") + name);
        any = Refusable([&] { ConfigMng::Parse(std::optional<std::string>(std::string(bytes)), *cls); }) || any;
    }
    return any;
}

// A stored progress record and application record: never refused, read member by member;
// true when nothing was wrong.
inline bool ProgressRecord(std::string_view bytes) {
    std::vector<std::string> problems;
    GameData::FromJson(std::string(bytes), problems);
    return problems.empty();
}
inline bool AppRecord(std::string_view bytes) {
    std::vector<std::string> problems;
    AppData::FromJson(std::string(bytes), problems);
    return problems.empty();
}

inline bool Sound(std::string_view bytes) {
    std::string error;
    return ReadSoundInfo(bytes, &error).has_value();
}

inline bool Script(std::string_view bytes) {
    std::vector<ScriptLine> lines;
    std::string error;
    return ScriptCommands::Parse(std::string(bytes), lines, error);
}

// An event store file: the bytes are written as a profile's store and summarised as
// `tallydash events --json` does.
inline bool EventRows(std::string_view bytes) {
    namespace fs = std::filesystem;
    const fs::path profile = fs::temp_directory_path() / ("td_fuzz_events_" + std::to_string(getpid()));
    fs::create_directories(profile);
    {
        std::ofstream out(EventStore::FileIn(profile.string()), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    std::ostringstream out, err;
    const int code = RunEventsCommand(profile.string(), true, out, err);
    std::error_code ec;
    fs::remove_all(profile, ec);
    return code == 0;
}

}  // namespace td::fuzz
