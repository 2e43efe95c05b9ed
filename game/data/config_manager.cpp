/*
 * Loads the configuration tables in a coroutine that OnInit hands to the hub's runner. The parsed
 * tables gather in a local map that goes to ConfigMng::Init only after the last one succeeded, so
 * until then ConfigMng keeps what it had. The two GetConfig overloads supply the text, one from a
 * plain file and one from the package.
 */
#include "game/data/config_manager.h"

#include <filesystem>

#include "engine/core/log.h"
#include "game/data/assets_manager.h"
#include "game/data/config_mng.h"
#include "game/frame/app_const.h"
#include "game/frame/coroutine_helper.h"
#include "game/frame/globals.h"

namespace td {

void ConfigManager::OnInit() {
    CoroutineHelper* runner = Globals::Instance().coroutineHelper();
    if (!runner) {
        LogError("ConfigManager: no task runner; the configuration tables are not loaded");
        return;
    }
    runner->StartCoroutine(_LoadConfig());
}

std::string ConfigManager::GetConfig(const std::string& name, const std::string& path) {
    Log("加载下载目录的" + name);
    std::string text, why;
    if (!AssetDatabase::ReadFile(path, text, &why)) throw ConfigError("cannot read the file " + path + ": " + why);
    return text;
}

std::shared_ptr<TextAsset> ConfigManager::GetConfig(const std::string& name) {
    std::string path = AppConst::ConfigPath + name;
    AssetsManager* assets = Globals::Instance().assetsManager();
    // Both routes log a missing path the same way. The null result passes through the cast below
    // and becomes a ConfigError in ConfigMng::Parse.
    std::shared_ptr<Asset> asset = assets ? assets->GetAsset(path, false) : AssetsManager::LoadLogged(path);
    return std::dynamic_pointer_cast<TextAsset>(asset);
}

int ConfigManager::GetLevelConfigCount() {
    const ConfigTable* stages = ConfigMng::GetAllConfigs(ConfigTypeEnum::Stage);
    return stages ? int(stages->size()) : 0;
}

Task ConfigManager::_LoadConfig() {
    // Cleared first, so that an error from an earlier run is not taken for one of this run.
    s_loadError = {};
    Log("开始加载配置文件");
    const auto& names = ConfigTypeNames();
    ConfigMap configs;
    for (const char* name : names) {
        co_await NextFrame();
        std::string tableName = name;
        try {
            std::string path = AppConst::ConfigPath + tableName;
            std::error_code ec;
            // A table needs a name that maps back to its enum value and a registered record class:
            // one named "Stage" needs "StageConfig".
            ConfigTypeEnum key = *ConfigTypeFromName(tableName);
            const ConfigClass* recordClass = ConfigClassRegistry::Find(tableName + "Config");
            if (!recordClass) throw ConfigError("no record class " + tableName + "Config");
            // With the error_code overload a failing file check counts as "no such file", and the
            // packaged asset is used instead of ending the load.
            if (std::filesystem::is_regular_file(path, ec))
                configs[key] =
                    ConfigMng::Parse(std::optional<std::string>(GetConfig(tableName, path)), *recordClass);
            else
                configs[key] = ConfigMng::Parse(GetConfig(tableName), *recordClass);
        } catch (const std::exception& e) {
            // Later tables are not read and nothing is published.
            s_loadError = {tableName, "加载[" + tableName + "]出错,请检查对应的配置文件 " + e.what()};
            // Ends the coroutine, which discards the tables already parsed into configs;
            // s_loadError is set before that so the cause stays readable.
            throw ConfigError("加载[" + tableName + "]出错,请检查对应的配置文件 " + e.what());
        }
    }
    Log("配置文件加载完毕");
    ConfigMng::Init(std::move(configs));
}

}  // namespace td
