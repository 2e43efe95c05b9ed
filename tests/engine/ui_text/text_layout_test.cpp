// The text engine laid out and drawn on the CPU: right-to-left text with numbers, joining and
// marks, CJK from the fallback font, wrapping, best fit, the missing-glyph box, alignment.
#include <gtest/gtest.h>
#include <hb.h>

#include <algorithm>
#include <glm/common.hpp>
#include <map>

#include "engine/core/log.h"
#include "engine/ui/text/font_face.h"
#include "engine/ui_text/text_test_support.h"

namespace td::test {
namespace {

using ui::GlyphQuad;
using ui::LayoutText;
using ui::TextAlignH;
using ui::TextAlignV;
using ui::TextLayout;
using ui::TextStyle;

TextStyle Style(float size, bool wrap = false) {
    TextStyle s;
    s.fontSize = size;
    s.wrap = wrap;
    return s;
}

// The text of each line, in logical order: from its first character to its last.
std::vector<std::string> LineTexts(const TextLayout& layout, const std::string& text) {
    std::map<int, std::vector<uint32_t>> byLine;
    for (const GlyphQuad& q : layout.quads) byLine[q.line].push_back(q.sourceByte);
    std::vector<std::string> out;
    std::vector<Char> chars = Chars(text);
    for (auto& [y, bytes] : byLine) {
        uint32_t lo = *std::min_element(bytes.begin(), bytes.end()), hi = *std::max_element(bytes.begin(), bytes.end());
        auto next = std::find_if(chars.begin(), chars.end(), [&](const Char& c) { return c.byte > hi; });
        uint32_t end = next == chars.end() ? uint32_t(text.size()) : next->byte;
        out.push_back(text.substr(lo, end - lo));
    }
    return out;
}

float CentreX(const GlyphQuad& q) { return 0.5f * (q.min.x + q.max.x); }

TEST(TextLayout, ArabicReadsRightToLeftWithItsNumberLeftToRightAndItsLettersJoined) {
    ui::GlyphAtlas& atlas = ShippedAtlas();
    const std::string word = "المستوى";  // "level"
    const std::string text = word + " 25";
    TextLayout layout = LayoutText(atlas, text, Style(48), {600, 100});
    ASSERT_FALSE(layout.missingGlyphs);
    EXPECT_EQ(layout.lines, 1);

    std::vector<Char> chars = Chars(text);
    const GlyphQuad* two = QuadAt(layout, uint32_t(text.find('2')));
    const GlyphQuad* five = QuadAt(layout, uint32_t(text.find('5')));
    ASSERT_TRUE(two && five);
    EXPECT_LT(CentreX(*two), CentreX(*five)) << "the number reads left to right";
    // Right to left: the word comes first, at the right; its letters go leftwards in reading
    // order; the number, last in reading order, is at the left.
    float previous = 1e9f;
    for (const Char& c : chars) {
        if (c.byte >= word.size()) break;
        const GlyphQuad* q = QuadAt(layout, c.byte);
        ASSERT_NE(q, nullptr) << "letter at byte " << c.byte;
        EXPECT_LT(CentreX(*q), previous) << "letter at byte " << c.byte;
        EXPECT_GT(q->min.x, five->max.x);
        previous = CentreX(*q);
    }

    // Joined: the letters inside the word take their medial forms, not the isolated ones.
    const ui::FontFace& face = atlas.Face(0);
    int medial = 0;
    for (size_t i = 2; i + 2 < chars.size() && chars[i].byte < word.size(); ++i) {  // م س ت
        hb_codepoint_t isolated = 0;
        ASSERT_TRUE(hb_font_get_nominal_glyph(face.hb, chars[i].cp, &isolated));
        const GlyphQuad* q = QuadAt(layout, chars[i].byte);
        if (q && q->glyph != isolated) ++medial;
    }
    EXPECT_GE(medial, 3);

    // On the pixels: the joined stretch from lam to waw is one unbroken stroke along the
    // baseline, and the same letters kept apart by zero-width non-joiners are not.
    auto unbroken = [&](const std::string& s) {
        TextLayout l = LayoutText(atlas, s, Style(48), {600, 100});
        InkImage ink(atlas, l, {0, 0}, {600, 100}, 2);
        std::vector<Char> cs = Chars(s);
        const GlyphQuad *lam = nullptr, *waw = nullptr;
        for (const Char& c : cs) {
            if (c.cp == U'ل') lam = QuadAt(l, c.byte);
            if (c.cp == U'و') waw = QuadAt(l, c.byte);
        }
        EXPECT_TRUE(lam && waw);
        if (!lam || !waw) return false;
        const float baseline = 50 - 0.5f * l.extent.y + 48 * 0.236f;  // middle-aligned, DejaVu's descender
        for (float x = CentreX(*waw); x <= CentreX(*lam); x += 0.5f)
            if (!ink.ColumnHasInk(x, baseline - 6, baseline + 14)) return false;
        return true;
    };
    EXPECT_TRUE(unbroken(text));
    EXPECT_FALSE(unbroken("ا\u200Cل\u200Cم\u200Cس\u200Cت\u200Cو\u200Cى 25"));

    // Ink where the quads say: in the number's place and in the word's.
    InkImage ink(atlas, layout, {0, 0}, {600, 100}, 2);
    EXPECT_GT(ink.CountInside(two->min, two->max), 50);
    EXPECT_GT(ink.CountInside(five->min, five->max), 50);
    EXPECT_EQ(ink.CountOutside({0, 0}, {600, 100}), 0);
}

TEST(TextLayout, HarakatSitAboveTheirLetters) {
    ui::GlyphAtlas& atlas = ShippedAtlas();
    const std::string text = "مُجهَّز";  // "equipped": damma on meem, shadda and fatha on heh
    TextLayout layout = LayoutText(atlas, text, Style(60), {400, 120});
    ASSERT_FALSE(layout.missingGlyphs);
    // A mark shares its letter's cluster; it is told apart by its glyph.
    hb_codepoint_t dammaGlyph = 0;
    ASSERT_TRUE(hb_font_get_nominal_glyph(atlas.Face(0).hb, 0x064F, &dammaGlyph));
    const GlyphQuad *meem = nullptr, *damma = nullptr;
    for (const GlyphQuad& q : layout.quads) {
        if (q.sourceByte != 0) continue;
        (q.glyph == dammaGlyph ? damma : meem) = &q;
    }
    ASSERT_TRUE(meem && damma);
    EXPECT_GT(CentreX(*damma), meem->min.x);
    EXPECT_LT(CentreX(*damma), meem->max.x);
    EXPECT_GT(0.5f * (damma->min.y + damma->max.y), 0.5f * (meem->min.y + meem->max.y));
}

TEST(TextLayout, HebrewAndMixedDirectionsKeepNumbersAndLatinLeftToRight) {
    ui::GlyphAtlas& atlas = ShippedAtlas();
    using ui::TextDirection;
    struct Case {
        std::string text;
        TextDirection direction;
        std::string left, right;  // `left` must sit left of `right`
    };
    const Case cases[] = {
        {"שלב 12", TextDirection::Auto, "1", "2"},
        {"שלב 12", TextDirection::Auto, "2", "ש"},  // the number, last in reading order, at the left
        {"x5 مع إعلان", TextDirection::RightToLeft, "x", "5"},  // Latin inside Arabic stays LTR...
        {"x5 مع إعلان", TextDirection::RightToLeft, "م", "5"},  // ...and reads first: at the right
        {"x5 مع إعلان", TextDirection::Auto, "5", "م"},  // left alone, the first letter (x) decides
        {"Level 12", TextDirection::RightToLeft, "1", "2"},
    };
    for (const Case& c : cases) {
        TextStyle style = Style(40);
        style.direction = c.direction;
        TextLayout layout = LayoutText(atlas, c.text, style, {500, 80});
        const GlyphQuad* a = QuadAt(layout, uint32_t(c.text.find(c.left)));
        const GlyphQuad* b = QuadAt(layout, uint32_t(c.text.find(c.right)));
        ASSERT_TRUE(a && b) << c.text;
        EXPECT_LT(CentreX(*a), CentreX(*b)) << c.text << ": " << c.left << " left of " << c.right;
    }
}

TEST(TextLayout, CjkComesFromTheFallbackFontAndLatinFromTheFirst) {
    ui::GlyphAtlas& atlas = ShippedAtlas();
    ASSERT_EQ(atlas.FontCount(), 2);
    const std::string text = "第25关";
    TextLayout layout = LayoutText(atlas, text, Style(48), {400, 100});
    ASSERT_FALSE(layout.missingGlyphs);
    std::vector<Char> chars = Chars(text);
    ASSERT_EQ(layout.quads.size(), chars.size());
    InkImage ink(atlas, layout, {0, 0}, {400, 100}, 2);
    float previous = -1e9f;
    for (const Char& c : chars) {
        const GlyphQuad* q = QuadAt(layout, c.byte);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->font, c.cp < 0x80 ? 0 : 1) << "U+" << std::hex << unsigned(c.cp);
        EXPECT_GT(CentreX(*q), previous);
        EXPECT_GT(ink.CountInside(q->min, q->max), 80) << "U+" << std::hex << unsigned(c.cp);
        previous = CentreX(*q);
    }
}

TEST(TextLayout, WrapsAtSpacesAndBetweenCjkCharacters) {
    ui::GlyphAtlas& atlas = ShippedAtlas();
    auto widthOf = [&](const std::string& s) { return LayoutText(atlas, s, Style(36), {0, 0}).extent.x; };
    struct Case {
        std::string text;
        std::string fitting;  // the box is as wide as this, plus a little
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"Tap to play", "Tap to", {"Tap to", "play"}},
        {"Tap to play", "Tap to pl", {"Tap to", "play"}},  // never inside a word
        {"点击开始游戏", "点击开", {"点击开", "始游戏"}},
        {"开始游戏。", "开始游戏", {"开始游", "戏。"}},  // a full stop does not start a line
        {"탭하여 플레이", "탭하여 플", {"탭하여 플", "레이"}},
        {"Nochmal", "Noch", {"Noch", "mal"}},  // a word wider than the box is cut, not spilled
    };
    for (const Case& c : cases) {
        const float boxWidth = widthOf(c.fitting) + 1;
        TextStyle style = Style(36, true);
        TextLayout layout = LayoutText(atlas, c.text, style, {boxWidth, 400});
        EXPECT_EQ(LineTexts(layout, c.text), c.lines) << c.text << " in " << boxWidth;
        EXPECT_EQ(layout.lines, int(c.lines.size())) << c.text;
        EXPECT_LE(layout.extent.x, boxWidth) << c.text;
        InkImage ink(atlas, layout, {-50, -50}, {boxWidth + 50, 450}, 2);
        EXPECT_EQ(ink.CountOutside({-2, 0}, {boxWidth + 2, 400}), 0) << c.text;
    }
}

TEST(TextLayout, BestFitShrinksIntoTheBoxAndNeverGrows) {
    ui::GlyphAtlas& atlas = ShippedAtlas();
    struct Case {
        std::string text;
        glm::vec2 box;
        bool wrap;
        int lines = 0;  // when it matters
    };
    const Case cases[] = {
        {"Tippen zum Spielen", {140, 60}, true},
        {"Tippen zum Spielen", {140, 60}, false, 1},
        {"لا يوجد إعلان متاح، حاول لاحقًا", {160, 70}, true},
        {"点击开始游戏", {90, 90}, true},
        {"Einsammeln", {100, 120}, true, 1},  // shrunk rather than cut in two
    };
    for (const Case& c : cases) {
        TextStyle style = Style(60, c.wrap);
        style.bestFit = true;
        TextLayout layout = LayoutText(atlas, c.text, style, c.box);
        EXPECT_LT(layout.fontSize, 60.f) << c.text;
        EXPECT_GE(layout.fontSize, style.minFontSize) << c.text;
        EXPECT_LE(layout.extent.x, c.box.x * 1.001f) << c.text;
        EXPECT_LE(layout.extent.y, c.box.y * 1.001f) << c.text;
        if (c.lines) {
            EXPECT_EQ(layout.lines, c.lines) << c.text;
        }
        // As large as fits: a size a tenth larger spills out of the box or cuts a word.
        TextStyle larger = style;
        larger.bestFit = false;
        larger.fontSize = layout.fontSize * 1.1f;
        TextLayout big = LayoutText(atlas, c.text, larger, c.box);
        EXPECT_TRUE(big.extent.x > c.box.x || big.extent.y > c.box.y || big.lines > layout.lines) << c.text;
        InkImage ink(atlas, layout, {-100, -100}, c.box + 100.f, 4);
        EXPECT_EQ(ink.CountOutside({0, 0}, c.box), 0) << c.text;
        EXPECT_GT(ink.CountInside({0, 0}, c.box), 100) << c.text;
    }

    TextStyle style = Style(40, true);
    style.bestFit = true;
    EXPECT_EQ(LayoutText(atlas, "OK", style, {400, 200}).fontSize, 40.f);

    // Below the floor the text is clipped to the box, never drawn outside it.
    style.minFontSize = 20;
    TextLayout clipped = LayoutText(atlas, "Spróbuj ponownie", style, {60, 20});
    EXPECT_EQ(clipped.fontSize, 20.f);
    for (const GlyphQuad& q : clipped.quads) {
        EXPECT_GE(q.min.x, 0.f);
        EXPECT_GE(q.min.y, 0.f);
        EXPECT_LE(q.max.x, 60.f);
        EXPECT_LE(q.max.y, 20.f);
    }
    InkImage ink(atlas, clipped, {-50, -50}, {110, 70}, 4);
    EXPECT_EQ(ink.CountOutside({0, 0}, {60, 20}), 0);
    EXPECT_GT(ink.CountInside({0, 0}, {60, 20}), 50);
}

TEST(TextLayout, ParagraphsControlsAndMalformedBytes) {
    ui::GlyphAtlas& atlas = ShippedAtlas();
    struct Case {
        std::string text;
        int lines;
        size_t quads;
        bool missing;
    };
    const Case cases[] = {
        {"", 0, 0, false},
        {"\n", 2, 0, false},
        {"A\r\nB", 2, 2, false},       // one line end, not two
        {"A\rB\n\nC", 4, 3, false},
        {"A\tB", 1, 2, false},          // a tab is a space
        {"A\x01\x7f" "B", 1, 2, false},  // other control characters are dropped
        {"A\xff" "B", 1, 3, false},     // a malformed byte draws the replacement character
        {"\xe5\xbc", 1, 1, false},     // so does a sequence cut short
    };
    for (const Case& c : cases) {
        TextLayout layout = LayoutText(atlas, c.text, Style(30), {400, 300});
        EXPECT_EQ(layout.lines, c.lines) << testing::PrintToString(c.text);
        EXPECT_EQ(layout.quads.size(), c.quads) << testing::PrintToString(c.text);
        EXPECT_EQ(layout.missingGlyphs, c.missing) << testing::PrintToString(c.text);
    }
    // Spaces take room but draw nothing.
    EXPECT_GT(LayoutText(atlas, "A  B", Style(30), {0, 0}).extent.x, LayoutText(atlas, "AB", Style(30), {0, 0}).extent.x);
}

TEST(TextLayout, KernsPairs) {
    ui::GlyphAtlas& atlas = ShippedAtlas();
    auto width = [&](const char* s) { return LayoutText(atlas, s, Style(100), {0, 0}).extent.x; };
    for (const char* pair : {"AV", "To", "Yo"}) {
        const char a[2] = {pair[0], 0}, b[2] = {pair[1], 0};
        EXPECT_LT(width(pair), width(a) + width(b) - 2) << pair;
    }
}

TEST(TextLayout, ACharacterNoFontHasIsABoxLoggedOnce) {
    ui::GlyphAtlas& atlas = ShippedAtlas();
    ASSERT_EQ(atlas.FontFor(0xE000), -1);
    ScopedLogCapture log;
    const std::string text = "A\uE000B";
    TextLayout first = LayoutText(atlas, text, Style(48), {300, 100});
    TextLayout second = LayoutText(atlas, text, Style(48), {300, 100});
    EXPECT_TRUE(first.missingGlyphs);
    EXPECT_EQ(log->Count("U+E000"), 1u);
    const GlyphQuad* box = QuadAt(second, 1);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->font, -1);
    // A hollow box: ink on its sides, none in its middle.
    InkImage ink(atlas, second, {0, 0}, {300, 100}, 2);
    glm::vec2 c = 0.5f * (box->min + box->max);
    EXPECT_FALSE(ink.Ink(c.x, c.y));
    int sides = 0;
    for (float x = box->min.x; x < box->max.x; x += 0.5f) sides += ink.Ink(x, c.y);
    EXPECT_GE(sides, 2);
    // The letters around it are still drawn, left and right of it.
    ASSERT_TRUE(QuadAt(second, 0) && QuadAt(second, 4));
    EXPECT_LT(QuadAt(second, 0)->max.x, box->max.x);
    EXPECT_GT(QuadAt(second, 4)->min.x, box->min.x);
    EXPECT_FALSE(LayoutText(atlas, "AB", Style(48), {300, 100}).missingGlyphs);
}

TEST(TextLayout, AlignsTheBlockInTheBox) {
    ui::GlyphAtlas& atlas = ShippedAtlas();
    const glm::vec2 box{400, 300};
    struct Case {
        TextAlignH h;
        TextAlignV v;
        glm::vec2 lo, hi;  // where the ink's bounding box must lie
    };
    const Case cases[] = {
        {TextAlignH::Left, TextAlignV::Top, {0, 200}, {200, 300}},
        {TextAlignH::Center, TextAlignV::Middle, {100, 100}, {300, 200}},
        {TextAlignH::Right, TextAlignV::Bottom, {200, 0}, {400, 100}},
    };
    for (const Case& c : cases) {
        TextStyle style = Style(40);
        style.alignH = c.h;
        style.alignV = c.v;
        TextLayout layout = LayoutText(atlas, "Start", style, box);
        glm::vec2 lo{1e9f}, hi{-1e9f};
        for (const GlyphQuad& q : layout.quads) {
            lo = glm::min(lo, q.min);
            hi = glm::max(hi, q.max);
        }
        EXPECT_GE(lo.x, c.lo.x - 6) << int(c.h);
        EXPECT_LE(hi.x, c.hi.x + 6) << int(c.h);
        EXPECT_GE(lo.y, c.lo.y - 6) << int(c.v);
        EXPECT_LE(hi.y, c.hi.y + 6) << int(c.v);
        InkImage ink(atlas, layout, {0, 0}, box, 1);
        EXPECT_GT(ink.CountInside(c.lo, c.hi), 200);
    }
    // Two lines at twice the line spacing are twice as far apart.
    TextStyle style = Style(30);
    TextLayout one = LayoutText(atlas, "A\nB", style, box);
    style.lineSpacing = 2;
    TextLayout two = LayoutText(atlas, "A\nB", style, box);
    ASSERT_EQ(one.lines, 2);
    float gap1 = one.quads[0].max.y - one.quads[1].max.y, gap2 = two.quads[0].max.y - two.quads[1].max.y;
    EXPECT_NEAR(gap2, 2 * gap1, 0.01f);
}

}  // namespace
}  // namespace td::test
