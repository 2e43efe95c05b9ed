// The shipped fonts: loaded through the asset database's font kind, and together covering every
// character of every string of the Language table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/assets/asset_database.h"
#include "engine/core/log.h"
#include "engine/ui/text/font_asset.h"
#include "engine/ui_text/text_test_support.h"

namespace td::test {
namespace {

// Each string is checked twice: every code point is looked up in the font chain with FontFor, then
// the whole string is laid out. Misses are recorded without stopping, so one run lists every gap
// in the table.
TEST(ShippedFonts, CoverEveryCharacterOfTheLanguageTable) {
    ui::GlyphAtlas& atlas = ShippedAtlas();
    std::ifstream in(std::string(TD_SOURCE_ASSET_ROOT) + "/ConfigJson/Language.json");
    ASSERT_TRUE(in);
    nlohmann::json table = nlohmann::json::parse(in);
    ASSERT_TRUE(table.is_array());
    int strings = 0;
    for (const auto& record : table) {
        // Only names the record in failure messages: its key, else its id, else "0".
        const std::string key = record.value("key", std::to_string(record.value("id", 0)));
        for (const auto& [lang, value] : record.items()) {
            // Every other string field counts as a translation, so a language added to the table
            // is covered without a change here.
            if (lang == "id" || lang == "key" || !value.is_string()) continue;
            const std::string text = value.get<std::string>();
            ++strings;
            const std::vector<Char> chars = Chars(text);
            for (size_t i = 0; i < chars.size(); ++i) {
                if (atlas.FontFor(chars[i].cp) >= 0) continue;
                // A Char gives only its starting byte, so its bytes run up to the next character's
                // start, or to the end of the text for the last one.
                const uint32_t end = i + 1 < chars.size() ? chars[i + 1].byte : uint32_t(text.size());
                ADD_FAILURE() << "'" << key << "' (" << lang << ") \"" << text << "\": no shipped font has '"
                              << text.substr(chars[i].byte, end - chars[i].byte) << "' (U+" << std::hex
                              << std::uppercase << unsigned(chars[i].cp) << ")";
            }
            // Shaped, too: no font maps a character to a glyph it lacks.
            ui::TextStyle style;
            EXPECT_FALSE(LayoutText(atlas, text, style, {750, 200}).missingGlyphs) << key << " (" << lang << ")";
        }
    }
    // An empty array would pass the loops with nothing checked; more than 300 strings must have
    // been seen.
    EXPECT_GT(strings, 15 * 20) << "the table was read";
}

class FontAssets : public ::testing::Test {
protected:
    FontAssets() {
        ShippedAtlas();  // the packaged root and the font kind
        // The process id keeps test processes running at the same time out of each other's folder.
        m_dir = std::filesystem::temp_directory_path() / ("td_fonts_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir / "Fonts");
        AssetDatabase::AddOverlay(m_dir.string());
    }
    ~FontAssets() override {
        // Drops every overlay, not just this one, and does so before the folder it points to is
        // deleted.
        AssetDatabase::ClearOverlays();
        std::filesystem::remove_all(m_dir);
    }
    std::filesystem::path m_dir;
};

TEST_F(FontAssets, LoadByPathWithTheirNames) {
    auto dejavu = AssetDatabase::Load<ui::FontAsset>("Fonts/DejaVuSans-Bold");
    auto cjk = AssetDatabase::Load<ui::FontAsset>("Fonts/WenQuanYiMicroHei-Subset");
    ASSERT_TRUE(dejavu && cjk);
    EXPECT_EQ(dejavu->familyName, "DejaVu Sans");
    EXPECT_EQ(cjk->familyName, "WenQuanYi Micro Hei");
    EXPECT_GT(dejavu->bytes->size(), cjk->bytes->size());
}

TEST_F(FontAssets, ABrokenOrMissingFontIsLoggedAndTheChainFallsBack) {
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the load below.
    std::ofstream(m_dir / "Fonts/Broken.ttf") << "not a font at all";
    ScopedLogCapture log;
    EXPECT_EQ(AssetDatabase::Load("Fonts/Broken"), nullptr);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "Broken.ttf"));

    // Entries that fail to load take no slot: the third path ends up as font 0.
    auto atlas = ui::GlyphAtlas::FromAssets({"Fonts/Broken", "Fonts/Nowhere", "Fonts/DejaVuSans-Bold"});
    EXPECT_TRUE(log->Contains("'Fonts/Nowhere' is missing"));
    ASSERT_EQ(atlas->FontCount(), 1);
    EXPECT_EQ(atlas->FontName(0), "Fonts/DejaVuSans-Bold");
    ui::TextStyle style;
    EXPECT_FALSE(LayoutText(*atlas, "Start", style, {400, 100}).missingGlyphs);
    EXPECT_TRUE(LayoutText(*atlas, "开始", style, {400, 100}).missingGlyphs) << "no CJK font left: boxes";

    // No font at all: every character is a box, nothing crashes.
    auto empty = ui::GlyphAtlas::FromAssets({"Fonts/Nowhere"});
    // Even with no fonts, each of the two characters gets its own quad.
    ui::TextLayout boxes = LayoutText(*empty, "Hi", style, {400, 100});
    EXPECT_TRUE(boxes.missingGlyphs);
    EXPECT_EQ(boxes.quads.size(), 2u);
}

}  // namespace
}  // namespace td::test
