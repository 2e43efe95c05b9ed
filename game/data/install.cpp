/*
 * Registers the data module's parts with the engine and game registries, so it has to run before
 * anything looks them up.
 */
#include "game/data/install.h"

#include <memory>

#include "engine/core/field_codecs.h"
#include "engine/core/reflect.h"
#include "game/data/assets_manager.h"
#include "game/data/config_manager.h"
#include "game/data/config_records.h"
#include "game/data/user.h"
#include "game/frame/manager_base.h"

namespace td {

void InstallDataComponents() {
    ComponentRegistry::Add<User>();
    AddManager<AssetsManager>("AssetsManager");
    AddManager<ConfigManager>("ConfigManager");
    // The string is the lookup key and must match exactly: ConfigClassRegistry::Find compares
    // whole names and returns nullptr for any other spelling.
    ConfigClassRegistry::Register("LanguageConfig", [] { return std::make_shared<LanguageConfig>(); });
    ConfigClassRegistry::Register("ShopInfoConfig", [] { return std::make_shared<ShopInfoConfig>(); });
    ConfigClassRegistry::Register("StageConfig", [] { return std::make_shared<StageConfig>(); });
    AddDataStateDump();
}

}  // namespace td
