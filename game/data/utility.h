// Utility: the helpers around the stored preferences and the strings kept in them, the network
// check and the advertising id.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace td {

class Utility {
  public:
    Utility() = delete;

    // Stores the text and flushes the store at once.
    static void SetPrefString(const std::string& key, const std::string& value);
    // The stored text, or defaultStr when the key is absent.
    static std::string GetPrefString(const std::string& key, const std::string& defaultStr);

    // Splits at every separator, empty pieces kept; an empty text gives an empty list.
    static std::vector<std::string> StrToStrList(std::string_view str, char separator);
    // Splits like StrToStrList and parses each piece as a signed 32-bit decimal; a piece that
    // does not parse (an empty one too) gives 0.
    static std::vector<int32_t> StrToIntList(std::string_view str, char separator);

    // Whether the internet is reachable by any means.
    static bool CheckIsNetWork();

    // Android: the advertising id, or "none" when the service has no info or an empty id, or
    // anything fails on the way (logged). Other platforms: no value.
    static std::optional<std::string> GetAdvertisingID();
};

}  // namespace td
