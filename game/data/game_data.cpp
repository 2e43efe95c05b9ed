/*
 * Converts the progress record to JSON text and back. Both directions must use the same member
 * names, or a saved value would not be found again on loading.
 */
#include "game/data/game_data.h"

#include <nlohmann/json.hpp>

#include "game/data/saved_record.h"

namespace td {

std::string GameData::ToJson() const {
    SavedJson j = SavedJson::object();
    j["curPreId"] = curPreId;
    j["curNumberLv"] = curNumberLv;
    j["_showLv"] = _showLv;
    j["money"] = money;
    j["level"] = level;
    return j.dump();
}

GameData GameData::FromJson(const std::string& text, std::vector<std::string>& problems) {
    GameData data;
    SavedJson j = ParseSavedObject(text, problems);
    // The reader adds to the same problems list as the parse before it.
    SavedRecordReader r(&j, "", problems);
    r.Int("curPreId", data.curPreId);
    r.Int("curNumberLv", data.curNumberLv);
    r.Int("_showLv", data._showLv);
    r.Int("money", data.money);
    r.Int("level", data.level);
    r.Finish();
    return data;
}

}  // namespace td
