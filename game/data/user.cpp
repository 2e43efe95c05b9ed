#include "game/data/user.h"

#include "engine/core/field_codecs.h"
#include "engine/core/log.h"
#include "engine/prefs/player_prefs.h"
#include "game/data/project.h"
#include "game/data/saved_record.h"

namespace td {

namespace {
constexpr const char* kFallbackGameName = "TallyDash";
}

std::string User::GameName() {
    // Project logs its own problems (a missing record or field); an empty name would put the
    // progress under a bare "_SAVE_DATA", so it falls back to the shipped name.
    std::string name = Project::Instance().Setting.GameName;
    if (!name.empty()) return name;
    LogError(std::string("Project: Setting.GameName is empty; the progress is kept under ") +
             kFallbackGameName + kSaveSuffix);
    return kFallbackGameName;
}

void User::Awake() {
    MonoSingleton::Awake();
    if (!IsSingletonInstance()) return;
    _key = GameName() + kSaveSuffix;
    load();
}

void User::save() {
    PlayerPrefs::SetString(_key, _data.ToJson());
    PlayerPrefs::Save();
}

void User::load() {
    std::vector<std::string> problems;
    SavedText stored = ReadSavedText(_key, problems);
    if (!stored.present) {
        _data = GameData();
        return;
    }
    _data = GameData::FromJson(stored.text, problems);
    if (!problems.empty()) ReportUnreadableRecord(_key, stored.text, problems);
}

}  // namespace td
