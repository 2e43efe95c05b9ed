// ConfigManager: the hub's manager that loads the configuration tables ("ConfigManager").
//
// Init starts a staged task on the hub's task runner that loads one table per frame, in the
// order of ConfigTypeEnum, and publishes all of them to ConfigMng in one step after the last.
// A plain file "ConfigJson/<name>" in the working directory replaces that one table's packaged
// asset (a designer's quick edit without rebuilding the package). A table that fails ends the
// task with "加载[<name>]出错,请检查对应的配置文件 <reason>" (logged by the task runner): nothing
// is published and the game goes on with an empty registry.
#pragma once
#include <memory>
#include <string>

#include "engine/assets/asset_database.h"
#include "engine/core/task.h"
#include "game/frame/manager_base.h"

namespace td {

class ConfigManager : public ManagerBase {
  public:
    void Init() override { OnInit(); }
    // The tables stay published.
    void Depose() override {}
    void OnInit();

    // The whole file at path as text (logs "加载下载目录的<name>"); throws ConfigError when it
    // cannot be read.
    static std::string GetConfig(const std::string& name, const std::string& path);
    // The packaged text asset "ConfigJson/<name>", uncached; nullptr when absent or not text.
    static std::shared_ptr<TextAsset> GetConfig(const std::string& name);
    // Records in the Stage table (0 before the tables are published).
    static int GetLevelConfigCount();

    // The loading task. Static so that it never reaches back into a manager that may be gone.
    static Task _LoadConfig();

    // The table whose load failed last and the error it ended with (empty when none failed).
    struct LoadError {
        std::string table;
        std::string message;
    };
    static const LoadError& LastLoadError() { return s_loadError; }

  private:
    static inline LoadError s_loadError;
};

}  // namespace td
