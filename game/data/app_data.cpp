/*
 * Keeps one lazily created application record and converts it to and from JSON text in
 * PlayerPrefs. Callers change the shared object in place, and the changes reach the store only
 * when SaveData runs. On loading, FromJson reads the text over a default-constructed record and
 * gathers what went wrong in a list, which decides whether the text is reported as unreadable.
 * ToJson and FromJson have to name the same keys, or a field is written and not read back.
 */
#include "game/data/app_data.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "engine/prefs/player_prefs.h"
#include "game/data/saved_record.h"

namespace td {

namespace {
// A function-local static is built on the first call, so Instance() does not depend on the order
// in which other globals are initialised.
std::unique_ptr<AppData>& InstanceSlot() {
    static std::unique_ptr<AppData> instance;
    return instance;
}
}  // namespace

AppData& AppData::Instance() {
    auto& slot = InstanceSlot();
    if (slot) return *slot;
    std::vector<std::string> problems;
    SavedText stored = ReadSavedText(kKey, problems);
    // Empty text counts as a fresh start only when reading raised no problem. With a problem it
    // takes the other branch, so that it gets reported.
    if (!stored.present || (stored.text.empty() && problems.empty())) {
        slot = std::make_unique<AppData>();
    } else {
        slot = std::make_unique<AppData>(FromJson(stored.text, problems));
        // The record is already in the slot here: problems lead to a report, but the run goes on
        // with what FromJson returned.
        if (!problems.empty()) ReportUnreadableRecord(kKey, stored.text, problems);
    }
    return *slot;
}

void AppData::ResetInstance() {
    // Destroys the record, so references taken from an earlier Instance() dangle and changes not
    // yet saved are lost.
    InstanceSlot().reset();
}

void AppData::SaveData() const {
    PlayerPrefs::SetString(kKey, ToJson());
    PlayerPrefs::Save();
}

std::string AppData::ToJson() const {
    SavedJson j = SavedJson::object();
    j["_Lv"] = _Lv;
    j["_showLv"] = _showLv;
    j["isSound"] = isSound;
    j["isShock"] = isShock;
    j["_HeartNum"] = _HeartNum;
    j["_DiamondNum"] = _DiamondNum;
    j["isAD"] = isAD;
    j["_SceneID"] = _SceneID;
    j["Seconds_Show"] = Seconds_Show;
    j["Seconds_Hide"] = Seconds_Hide;
    j["OfflineTimes"] = OfflineTimes;
    j["offlineStr"] = offlineStr;
    j["ChooseList"] = ChooseList;
    SavedJson items = SavedJson::array();
    for (const ShopItem& item : AllItems) {
        // Id is left out, so an item with a non-zero Id comes back with 0 and no longer compares
        // equal to the one that was saved.
        SavedJson e = SavedJson::object();
        e["Type"] = item.Type;
        e["TypeID"] = item.TypeID;
        e["IsLock"] = item.IsLock;
        e["LockType"] = item.LockType;
        e["Xin_price"] = item.Xin_price;
        e["Dia_price"] = item.Dia_price;
        e["Ad_price"] = item.Ad_price;
        e["LookAds"] = item.LookAds;
        e["Money_price"] = item.Money_price;
        items.push_back(std::move(e));
    }
    j["AllItems"] = std::move(items);
    return j.dump();
}

AppData AppData::FromJson(const std::string& text, std::vector<std::string>& problems) {
    AppData data;
    SavedJson j = ParseSavedObject(text, problems);
    SavedRecordReader r(&j, "", problems);
    r.Int("_Lv", data._Lv);
    r.Int("_showLv", data._showLv);
    r.Bool("isSound", data.isSound);
    r.Bool("isShock", data.isShock);
    r.Int("_HeartNum", data._HeartNum);
    r.Int("_DiamondNum", data._DiamondNum);
    r.Bool("isAD", data.isAD);
    r.Int("_SceneID", data._SceneID);
    r.Int("Seconds_Show", data.Seconds_Show);
    r.Int("Seconds_Hide", data.Seconds_Hide);
    r.Int("OfflineTimes", data.OfflineTimes);
    r.Text("offlineStr", data.offlineStr);
    r.IntList("ChooseList", data.ChooseList);
    if (const SavedJson* items = r.Array("AllItems")) {
        for (size_t i = 0; i < items->size(); ++i) {
            const SavedJson& e = (*items)[i];
            // The position in the stored array, used to label problems: a bad third element is
            // reported as "AllItems[2]: not an object". Skipped elements leave no gap, so later
            // items move to lower indices in data.AllItems.
            std::string prefix = "AllItems[" + std::to_string(i) + "]: ";
            if (!e.is_object()) {
                problems.push_back(prefix + "not an object");
                continue;
            }
            ShopItem item;
            SavedRecordReader ir(&e, prefix, problems);
            ir.Int("Type", item.Type);
            ir.Int("TypeID", item.TypeID);
            ir.Int("IsLock", item.IsLock);
            ir.Int("LockType", item.LockType);
            ir.Int("Xin_price", item.Xin_price);
            ir.Int("Dia_price", item.Dia_price);
            ir.Int("Ad_price", item.Ad_price);
            ir.Int("LookAds", item.LookAds);
            ir.Float("Money_price", item.Money_price);
            ir.Finish();
            // Added even when some of its fields raised problems; only elements that are not
            // objects are left out.
            data.AllItems.push_back(item);
        }
    }
    r.Finish();
    return data;
}

}  // namespace td
