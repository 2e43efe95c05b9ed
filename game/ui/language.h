// The language the game shows: a column of the Language table ("en", "zh", "zh_TW", "ko_KR",
// "iw", ...). `--lang CODE` picks one; otherwise the system locale decides (LC_ALL,
// LC_MESSAGES, LANG: "de_DE.UTF-8" is "de", "zh_TW" and "zh_HK" are "zh_TW", other Chinese
// is "zh", "ko" is "ko_KR", "he" is "iw"), and a locale the table has no column for is English.
#pragma once
#include <optional>
#include <string>

namespace td {

// The table column for a code given on the command line (the columns themselves and the
// usual aliases); nullopt when the table has no such language.
std::optional<std::string> LanguageColumnFor(const std::string& code);
// The column for a locale name such as "pt_BR.UTF-8"; "en" when there is none.
std::string LanguageFromLocale(const std::string& locale);
// The system locale's language (environment, as above).
std::string SystemLanguage();
// "zh, zh_TW, en, ..." for messages.
std::string LanguageColumnList();

}  // namespace td
