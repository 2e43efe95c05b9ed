// The data layer's part of the headless state dump: the progress record, the application
// record, the skin-progress string and, per configuration table, its record count or its
// load error.
#include "engine/core/state_dump.h"
#include "engine/core/text_limits.h"
#include "game/data/saved_record.h"

#include <nlohmann/json.hpp>
#include "engine/prefs/player_prefs.h"
#include "game/data/app_data.h"
#include "game/data/config_manager.h"
#include "game/data/config_mng.h"
#include "game/data/config_records.h"
#include "game/data/install.h"
#include "game/data/skin_progress.h"
#include "game/data/user.h"

namespace td {
namespace {

Json ParseOrText(const std::string& text) {
    // A stored text that is not a sound record is shown as text (the dump replaces bad bytes).
    if (text.size() > kMaxSavedRecordBytes || !CheckJsonText(text, kMaxSavedRecordNesting).empty())
        return Json(Abbreviate(text, 4096));
    Json j = Json::parse(text, nullptr, false);
    return j.is_discarded() ? Json(text) : j;
}

Json ProgressState() {
    // The live record when the player's data holder exists, else what is stored.
    if (User* u = User::Existing()) return ParseOrText(u->Data().ToJson());
    std::string stored = PlayerPrefs::GetString(User::GameName() + User::kSaveSuffix, "");
    return stored.empty() ? Json(nullptr) : ParseOrText(stored);
}

Json AppDataState() { return ParseOrText(AppData::Instance().ToJson()); }

Json SkinsState() { return PlayerPrefs::GetString(SkinProgress::kKey, SkinProgress::kDefault); }

Json ConfigState() {
    Json out = Json::object();
    const auto& err = ConfigManager::LastLoadError();
    for (ConfigTypeEnum t : {ConfigTypeEnum::Language, ConfigTypeEnum::ShopInfo, ConfigTypeEnum::Stage}) {
        const char* name = ConfigTypeName(t);
        if (const ConfigTable* table = ConfigMng::GetAllConfigs(t)) out[name] = table->size();
        else if (!err.table.empty()) out[name] = Json{{"error", err.message}};
        else out[name] = nullptr;  // not loaded (yet)
    }
    return out;
}

}  // namespace

void AddDataStateDump() {
    StateDump::AddProvider("progress", ProgressState);
    StateDump::AddProvider("appData", AppDataState);
    StateDump::AddProvider("skins", SkinsState);
    StateDump::AddProvider("config", ConfigState);
}

}  // namespace td
