// GameData: the player's progress record, saved as JSON text (members in field order) under the
// game name + "_SAVE_DATA". User (user.h) holds the live one.
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace td {

struct GameData {
    int32_t curPreId = 0;     // skin worn, 0..8
    int32_t curNumberLv = 1;  // number every run starts with, 1..20
    int32_t _showLv = 1;      // level number shown to the player; grows with every win
    int32_t money = 0;        // coins
    int32_t level = 1;        // copy of _showLv for the ad wrappers' analytics

    std::string ToJson() const;
    // Reads what it can; problems lists what was missing, extra or unreadable (empty when the
    // text is a complete record).
    static GameData FromJson(const std::string& text, std::vector<std::string>& problems);

    friend bool operator==(const GameData&, const GameData&) = default;
};

}  // namespace td
