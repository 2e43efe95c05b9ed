// AppData: the application record, saved as JSON text under "AppData". Its live field is _Lv,
// the road layout the level set-up builds; _HeartNum feeds the home screen's counter. The other
// fields are written with their fresh values and carried along.
//
// Instance() reads the stored record on first use (an empty or absent text gives a fresh one;
// a text that cannot be read completely is kept under a backup key, see saved_record.h).
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace td {

// A skin-shop item as the application record carries it (the list stays empty in the game).
struct ShopItem {
    int32_t Id = 0;  // not saved
    int32_t Type = 0;
    int32_t TypeID = 0;
    int32_t IsLock = 0;
    int32_t LockType = 0;
    int32_t Xin_price = 0;  // Xin: heart
    int32_t Dia_price = 0;
    int32_t Ad_price = 0;
    int32_t LookAds = 0;
    float Money_price = 0;

    friend bool operator==(const ShopItem&, const ShopItem&) = default;
};

class AppData {
  public:
    static constexpr const char* kKey = "AppData";
    // Road layouts played in a cycle.
    static constexpr int32_t kLevelLayoutCount = 60;

    int32_t _Lv = 1;
    int32_t _showLv = 1;
    bool isSound = true;
    bool isShock = true;
    int32_t _HeartNum = 0;
    int32_t _DiamondNum = 0;
    bool isAD = true;
    int32_t _SceneID = 1;
    int32_t Seconds_Show = 3600;
    int32_t Seconds_Hide = 900;
    int32_t OfflineTimes = 0;
    std::string offlineStr;
    std::vector<int32_t> ChooseList = std::vector<int32_t>(7, 0);
    std::vector<ShopItem> AllItems;

    // The record of this run, read from the store on first use.
    static AppData& Instance();
    // Forgets the record so that the next Instance() reads the store again, as a new start of the
    // app would.
    static void ResetInstance();

    // Writes the record under "AppData" and flushes the store.
    void SaveData() const;
    // After a won level: the next layout, back to 1 after the 60th.
    void AdvanceLv() { _Lv = _Lv >= kLevelLayoutCount ? 1 : _Lv + 1; }

    std::string ToJson() const;
    static AppData FromJson(const std::string& text, std::vector<std::string>& problems);
};

}  // namespace td
