/*
 * Maps a language code or a locale name to one of LanguageConfig's column keys. The locale
 * functions funnel into LanguageColumnFor, which holds the alias rules and returns nullopt for no
 * match; the English fallback is applied by them.
 */
#include "game/ui/language.h"

#include <cstdlib>

#include "game/data/config_records.h"

namespace td {

std::optional<std::string> LanguageColumnFor(const std::string& code) {
    for (const char* key : LanguageConfig::LanguageKeys())
        if (code == key) return std::string(key);
    std::string c = code;
    // Hyphens become underscores so both spellings split alike: "zh-Hant-TW" gives lang "zh" and
    // rest "Hant_TW", which the Hant prefix test sends to "zh_TW".
    for (auto& ch : c)
        if (ch == '-') ch = '_';
    std::string lang = c.substr(0, c.find('_'));
    std::string rest = c.size() > lang.size() ? c.substr(lang.size() + 1) : "";
    if (lang == "zh") {
        if (rest == "TW" || rest == "HK" || rest == "MO" || rest == "Hant" || rest.rfind("Hant", 0) == 0) return "zh_TW";
        return "zh";
    }
    if (lang == "ko") return "ko_KR";
    if (lang == "he" || lang == "iw") return "iw";
    for (const char* key : LanguageConfig::LanguageKeys())
        if (lang == key) return std::string(key);
    return std::nullopt;
}

std::string LanguageFromLocale(const std::string& locale) {
    std::string name = locale.substr(0, locale.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return "en";
    return LanguageColumnFor(name).value_or("en");
}

std::string SystemLanguage() {
    // An empty variable counts as unset. The first non-empty one decides, even when it ends in the
    // English fallback.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(var); v && *v) return LanguageFromLocale(v);
    return "en";
}

std::string LanguageColumnList() {
    std::string out;
    for (const char* key : LanguageConfig::LanguageKeys()) out += (out.empty() ? "" : ", ") + std::string(key);
    return out;
}

}  // namespace td
