/*
 * Small helpers over the preference store, text splitting, the network state and the advertising
 * id. StrToIntList builds on StrToStrList, so both share its rules for empty pieces.
 * GetAdvertisingID uses the client last put in the shared slot by SetAdvertisingIdClient, so that
 * call has to come first.
 */
#include "game/data/utility.h"

#include <charconv>
#include <stdexcept>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/platform_info.h"
#include "engine/prefs/player_prefs.h"
#include "game/data/advertising_id.h"

namespace td {

namespace {
std::shared_ptr<IAdvertisingIdClient>& AdvertisingIdClientSlot() {
    static std::shared_ptr<IAdvertisingIdClient> client;
    return client;
}
}  // namespace

std::shared_ptr<IAdvertisingIdClient> SetAdvertisingIdClient(std::shared_ptr<IAdvertisingIdClient> client) {
    // Hands back the previous client, so a caller can restore it later.
    return std::exchange(AdvertisingIdClientSlot(), std::move(client));
}

std::shared_ptr<IAdvertisingIdClient> GetAdvertisingIdClient() {
    return AdvertisingIdClientSlot();
}

void Utility::SetPrefString(const std::string& key, const std::string& value) {
    PlayerPrefs::SetString(key, value);
    PlayerPrefs::Save();
}

std::string Utility::GetPrefString(const std::string& key, const std::string& defaultStr) {
    return PlayerPrefs::HasKey(key) ? PlayerPrefs::GetString(key, defaultStr) : defaultStr;
}

std::vector<std::string> Utility::StrToStrList(std::string_view str, char separator) {
    std::vector<std::string> out;
    // Empty input gives no pieces at all, while "a;;b;" gives "a", "", "b" and "".
    if (str.empty()) return out;
    size_t start = 0;
    while (true) {
        size_t at = str.find(separator, start);
        if (at == std::string_view::npos) {
            out.emplace_back(str.substr(start));
            return out;
        }
        out.emplace_back(str.substr(start, at - start));
        // After a closing separator start equals the length; substr still accepts that and yields
        // the empty last piece.
        start = at + 1;
    }
}

std::vector<int32_t> Utility::StrToIntList(std::string_view str, char separator) {
    std::vector<int32_t> out;
    for (const std::string& piece : StrToStrList(str, separator)) {
        std::string_view digits = piece;
        // from_chars takes no leading plus, so one is removed. "+-5" keeps its plus and therefore
        // reads as 0, not -5.
        if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-') digits.remove_prefix(1);
        int32_t value = 0;
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // The whole piece must be a number in range: "12a" and 3000000000 both become 0. Pushing
        // the 0 keeps later fields at their positions.
        if (ec != std::errc() || ptr != digits.data() + digits.size()) value = 0;
        out.push_back(value);
    }
    return out;
}

bool Utility::CheckIsNetWork() {
    return Application::internetReachability() != NetworkReachability::NotReachable;
}

std::optional<std::string> Utility::GetAdvertisingID() {
    // No value means the platform is not Android; on Android each failure or empty id gives the
    // text "none" instead.
    if (Application::platform() != RuntimePlatform::Android) return std::nullopt;
    try {
        std::shared_ptr<IAdvertisingIdClient> client = GetAdvertisingIdClient();
        // Thrown so that a missing client is logged by the same handler as a failing one.
        if (!client) throw std::runtime_error("no advertising-id client on this build");
        std::optional<std::string> id = client->GetAdvertisingIdInfoId();
        if (!id || id->empty()) return std::string("none");
        return id;
    } catch (const std::exception& e) {
        LogError(std::string("GetAdvertisingID: ") + e.what());
    } catch (...) {
        LogError("GetAdvertisingID: unknown failure");
    }
    return std::string("none");
}

}  // namespace td
