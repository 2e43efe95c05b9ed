// The skin-progress string, stored under "tie_number_car": for each of the nine skins whether it
// has been obtained. Entries are separated by ";", each "0_<skin id>_<state>" (the first field is
// always 0 and ignored; state 1 = obtained, 0 = not yet). Written strings end with ";", the
// default has none; readers skip empty entries and entries with fewer than three fields, and a
// field that is not a number reads as 0. Entries keep the order they were read in.
//
// The next skin to earn is the first entry with state 0, or 9 (kNoSkinLeft) when every skin is
// obtained; anything above 8 means no skin is left.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace td {

struct SkinState {
    int32_t id = 0;
    int32_t state = 0;
    friend bool operator==(const SkinState&, const SkinState&) = default;
};

class SkinProgress {
  public:
    SkinProgress() = delete;

    static constexpr const char* kKey = "tie_number_car";
    static constexpr const char* kDefault = "0_0_1;0_1_0;0_2_0;0_3_0;0_4_0;0_5_0;0_6_0;0_7_0;0_8_0";
    static constexpr int32_t kNoSkinLeft = 9;

    static std::vector<SkinState> Parse(std::string_view text);
    // The stored entries (the default when nothing is stored).
    static std::vector<SkinState> Read();
    static int32_t NextSkin(const std::vector<SkinState>& entries);
    static int32_t NextSkin() { return NextSkin(Read()); }
    static bool IsObtained(const std::vector<SkinState>& entries, int32_t skinId);

    // "0_<id>_<state>;" for every entry in order.
    static std::string Format(const std::vector<SkinState>& entries);
    // Stores the formatted entries (flushed at once) and saves the progress record with them.
    static void Write(const std::vector<SkinState>& entries);
};

}  // namespace td
