// AssetPathUtil: builders of asset paths under the "Bundles/" folder. The game's own loads name
// their paths directly; these builders name folders that ship nothing the game loads, and are
// kept for content tools and future screens.
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include <string>

namespace td {

class AssetPathUtil {
  public:
    AssetPathUtil() = delete;

    static inline std::string path = "Bundles/";

    static std::string GetNormalConfigPath(const std::string& fileName) {
        return path + "Independent/" + fileName;
    }
    static std::string GetSoundPath(const std::string& fileName) { return path + "Sound/" + fileName; }
    static std::string GetMaterialPath(const std::string& name) { return "Bundles/Materials/" + name; }
    static std::string GetImagePath(const std::string& fileName) { return path + "Image/" + fileName; }
    // ShuiWen: water ripple.
    static std::string GetMaterialShuiWen(const std::string& name) { return "Bundles/Prefab/" + name; }
    static std::string GetUIPrefabPath(const std::string& fileName) { return path + "UI/" + fileName; }
    static std::string GetLevelPrefabPath(const std::string& fileName) {
        return path + "GameLv/Game_level_" + fileName;
    }
    static std::string GetPrefab(const std::string& fileName) { return path + "Prefab/" + fileName; }
    static std::string GetScenePrefab(const std::string& fileName) {
        return path + "GameLv/Scene" + fileName;
    }
    static std::string GetEffectPath(const std::string& fileName) { return path + "Effect/" + fileName; }
    static std::string GetCountryPath() { return path + "Country"; }
    static std::string GetCountryImagePath(const std::string& fileName) {
        return path + "Country/" + fileName;
    }
};

// The paths the game loads from, as the content is laid out.
namespace AssetPaths {
inline std::string Config(const std::string& tableName) {
    return "ConfigJson/" + tableName;
}
inline std::string Sound(const std::string& soundName) {
    return "Sound/" + soundName;
}
inline std::string Effect(const std::string& effectName) {
    return "Bundles/NewEffect/Prefab/" + effectName;
}
inline std::string Road(int roadNumber) {
    return "Bundles/Prefab/Road_" + std::to_string(roadNumber);
}
inline constexpr const char* BlueBall = "Bundles/Stage/buleBall";
inline constexpr const char* RedBall = "Bundles/Stage/redBall";
// Caizhi: material.
inline std::string SkinMaterial(int skinId) {
    return "Bundles/Caizhi/" + std::to_string(skinId);
}
inline std::string SkinIcon(int skinId) {
    return "Bundles/Image/" + std::to_string(skinId);
}
inline constexpr const char* LoadingUI = "UtilityUI/LoadingUI";
inline constexpr const char* Project = "Project";
}  // namespace AssetPaths

}  // namespace td
