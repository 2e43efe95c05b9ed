// The language the game picks: --lang codes and system locales to Language table columns.
#include <gtest/gtest.h>

#include "game/ui/language.h"

namespace td {
namespace {

TEST(Language, CodesAndLocalesMapToTableColumns) {
    struct Case {
        const char* given;
        std::optional<std::string> column;  // --lang
        const char* fromLocale;             // as a system locale
    };
    const Case cases[] = {
        {"en", "en", "en"},          {"de_DE.UTF-8", "de", "de"},   {"zh_TW", "zh_TW", "zh_TW"},
        {"zh_HK.UTF-8", "zh_TW", "zh_TW"}, {"zh-Hant", "zh_TW", "zh_TW"}, {"zh_CN", "zh", "zh"},
        {"ko", "ko_KR", "ko_KR"},    {"he_IL", "iw", "iw"},         {"iw", "iw", "iw"},
        {"pt_BR", "pt", "pt"},       {"xx", std::nullopt, "en"},    {"C", std::nullopt, "en"},
        {"sv_SE.UTF-8", std::nullopt, "en"},
    };
    for (const Case& c : cases) {
        std::string code = c.given;
        EXPECT_EQ(LanguageColumnFor(code.substr(0, code.find('.'))), c.column) << c.given;
        EXPECT_EQ(LanguageFromLocale(c.given), c.fromLocale) << c.given;
    }
}

}  // namespace
}  // namespace td
