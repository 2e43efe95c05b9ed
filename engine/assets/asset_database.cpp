#include "engine/assets/asset_database.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/scene_io.h"
#include "engine/assets/settings_asset.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace fs = std::filesystem;

namespace td {
namespace {

struct KindEntry {
    std::string kind;
    std::vector<std::string> extensions;
    AssetDatabase::Importer importer;
};

struct DbState {
    std::string root;
    std::vector<std::string> overlays;
    std::vector<KindEntry> kinds;
};

DbState& Db() {
    static DbState s;
    return s;
}

std::shared_ptr<Asset> ImportText(const std::string& file, const std::string&) {
    auto a = std::make_shared<TextAsset>();
    if (!AssetDatabase::ReadFile(file, a->text)) return nullptr;
    return a;
}

std::shared_ptr<Asset> ImportSettings(const std::string& file, const std::string&) {
    auto a = std::make_shared<SettingsAsset>();
    a->data = ReadJsonFile(file);
    if (!a->data.is_object()) throw SceneError(file + ": a settings record must be a JSON object");
    return a;
}

std::shared_ptr<Asset> ImportTemplate(const std::string& file, const std::string&) {
    auto a = std::make_shared<TemplateAsset>();
    Json doc = ReadJsonFile(file);
    a->SetRoot(BuildTemplate(World::Current(), doc, file));
    return a;
}

std::shared_ptr<Asset> ImportScene(const std::string& file, const std::string&) {
    auto a = std::make_shared<TextAsset>();
    if (!AssetDatabase::ReadFile(file, a->text)) return nullptr;
    return a;
}

const bool g_coreKinds = [] {
    AssetDatabase::RegisterKind("template", {".prefab"}, ImportTemplate);
    AssetDatabase::RegisterKind("scene", {".scene"}, ImportScene);
    AssetDatabase::RegisterKind("settings", {".asset"}, ImportSettings);
    AssetDatabase::RegisterKind("text", {".json", ".txt", ".bytes"}, ImportText);
    return true;
}();

}  // namespace

TemplateAsset::~TemplateAsset() {
    World* w = World::CurrentOrNull();
    if (w && m_root.Get()) w->DestroyImmediate(m_root.Get());
}

void AssetDatabase::SetRoot(const std::string& dir) { Db().root = dir; }
void AssetDatabase::AddOverlay(const std::string& dir) { Db().overlays.push_back(dir); }
void AssetDatabase::ClearOverlays() { Db().overlays.clear(); }
const std::string& AssetDatabase::root() { return Db().root; }

std::vector<std::string> AssetDatabase::SearchRoots() {
    std::vector<std::string> r = Db().overlays;
    if (!Db().root.empty()) r.push_back(Db().root);
    return r;
}

std::string AssetDatabase::FindDefaultRoot(const std::string& exeDir) {
    if (const char* env = std::getenv("TALLYDASH_ASSETS"); env && *env) return env;
    std::error_code ec;
    for (const std::string& cand : {exeDir + "/assets", exeDir + "/../share/tallydash/assets"})
        if (!exeDir.empty() && fs::is_directory(cand, ec)) return cand;
#ifdef TD_SOURCE_ASSET_ROOT
    return TD_SOURCE_ASSET_ROOT;
#else
    return "assets";
#endif
}

void AssetDatabase::RegisterKind(const std::string& kind, const std::vector<std::string>& extensions,
                                 Importer importer) {
    for (auto& k : Db().kinds)
        if (k.kind == kind) {
            k.extensions = extensions;
            k.importer = std::move(importer);
            return;
        }
    Db().kinds.push_back({kind, extensions, std::move(importer)});
}

std::string AssetDatabase::Locate(const std::string& assetPath, std::string* kindOut) {
    if (assetPath.empty() || assetPath.find("..") != std::string::npos || assetPath[0] == '/') return "";
    std::error_code ec;
    for (const std::string& root : SearchRoots()) {
        for (auto& k : Db().kinds) {
            for (auto& ext : k.extensions) {
                std::string file = root + "/" + assetPath + ext;
                if (fs::is_regular_file(file, ec)) {
                    if (kindOut) *kindOut = k.kind;
                    return file;
                }
            }
        }
    }
    return "";
}

std::shared_ptr<Asset> AssetDatabase::Load(const std::string& assetPath) {
    std::string kind;
    std::string file = Locate(assetPath, &kind);
    if (file.empty()) return nullptr;
    for (auto& k : Db().kinds) {
        if (k.kind != kind) continue;
        try {
            auto a = k.importer(file, assetPath);
            if (a) {
                a->path = assetPath;
                a->file = file;
            }
            return a;
        } catch (const std::exception& e) {
            LogError(std::string("asset '") + assetPath + "' (" + kind + "): " + e.what());
            return nullptr;
        }
    }
    return nullptr;
}

bool AssetDatabase::ReadFile(const std::string& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

void InstallSceneLoader(World& world) {
    world.SetSceneBuilder([](World& w, const std::string& name) {
        std::string file = AssetDatabase::Locate("Scenes/" + name);
        if (file.empty()) {
            LogError("Scene '" + name + "' was not found under Scenes/");
            return false;
        }
        BuildScene(w, file);
        return true;
    });
}

}  // namespace td
