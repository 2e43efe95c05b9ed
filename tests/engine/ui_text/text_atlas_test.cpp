// The glyph atlas: growing keeps every glyph where it was, a full atlas degrades to boxes, and
// the fast distance fields agree with FreeType's own SDF renderer.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/ui_text/text_test_support.h"

namespace td::test {
namespace {

ui::TextStyle Style(float size) {
    ui::TextStyle s;
    s.fontSize = size;
    s.wrap = false;
    return s;
}

TEST(GlyphAtlas, GrowsByDoublingAndKeepsItsGlyphs) {
    ui::GlyphAtlasOptions options;
    options.initialSize = 64;
    auto atlas = MakeShippedAtlas(options);
    ASSERT_EQ(atlas->FontCount(), 2);
    const glm::vec2 box{200, 80};
    ui::TextLayout before = LayoutText(*atlas, "Ağ", Style(48), box);
    InkImage inkBefore(*atlas, before, {0, 0}, box, 2);
    ASSERT_GT(inkBefore.InkCount(), 300);
    const uint64_t generation = atlas->Generation(), sizeGeneration = atlas->SizeGeneration();

    atlas->Prewarm("Нажмите, чтобы играть 点击开始游戏 لقد فزت! Spróbuj ponownie");
    EXPECT_GT(atlas->Generation(), generation);
    EXPECT_GT(atlas->SizeGeneration(), sizeGeneration);
    EXPECT_NE(before.atlasSizeGeneration, atlas->SizeGeneration()) << "earlier uvs are stale";
    for (int side : {atlas->Width(), atlas->Height()}) {
        EXPECT_GT(side, 64);
        EXPECT_EQ(side & (side - 1), 0) << side << " is not a doubling of 64";
    }
    // Laid out again, the same glyphs draw the same pixels from their old places.
    ui::TextLayout after = LayoutText(*atlas, "Ağ", Style(48), box);
    EXPECT_EQ(after.atlasSizeGeneration, atlas->SizeGeneration());
    InkImage inkAfter(*atlas, after, {0, 0}, box, 2);
    EXPECT_EQ(inkAfter.Difference(inkBefore), 0);
    // Nothing new to draw: the bitmap does not change.
    const uint64_t settled = atlas->Generation();
    LayoutText(*atlas, "Ağ", Style(20), box);
    EXPECT_EQ(atlas->Generation(), settled);
}

TEST(GlyphAtlas, AFullAtlasDrawsBoxesAndSaysSoOnce) {
    ui::GlyphAtlasOptions options;
    options.initialSize = 64;
    options.maxSize = 64;
    auto atlas = MakeShippedAtlas(options);
    ScopedLogCapture log;
    const std::string text = "ABCDEFGHIJKLMNOP";
    ui::TextLayout first = LayoutText(*atlas, text, Style(40), {800, 80});
    ui::TextLayout second = LayoutText(*atlas, text + "QRS", Style(40), {800, 80});
    EXPECT_EQ(log->Count("glyph atlas is full"), 1u);
    EXPECT_EQ(atlas->Width(), 64);
    EXPECT_EQ(first.quads.size(), text.size()) << "every letter still has a quad";
    InkImage ink(*atlas, second, {0, 0}, {800, 80}, 1);
    EXPECT_GT(ink.InkCount(), 100);
}

TEST(GlyphAtlas, DistanceFieldsMatchFreeTypesRenderer) {
    ui::GlyphAtlasOptions fast;
    ui::GlyphAtlasOptions reference;
    reference.method = ui::SdfMethod::FreeTypeSdf;
    auto a = MakeShippedAtlas(fast);
    auto b = MakeShippedAtlas(reference);
    const std::string text = "Başla Ж 开始 ابدأ";
    const glm::vec2 box{700, 120};
    ui::TextLayout la = LayoutText(*a, text, Style(64), box);
    ui::TextLayout lb = LayoutText(*b, text, Style(64), box);
    ASSERT_EQ(la.quads.size(), lb.quads.size());
    // The outline itself, and the text fattened by half the spread (an outline pass), agree
    // to within a sliver of pixels along the edges (corners round a little differently; a
    // field 20% too steep or too shallow would differ along every edge, over 2,000 pixels).
    const float edge = ui::GlyphAtlas::SdfEdge();
    struct Case {
        float threshold;
        int maxDifferencePerMille;
    };
    for (Case c : {Case{edge, 40}, Case{0.5f * edge, 80}}) {
        InkImage ia(*a, la, {0, 0}, box, 1, c.threshold), ib(*b, lb, {0, 0}, box, 1, c.threshold);
        ASSERT_GT(ib.InkCount(), 2000);
        EXPECT_LT(ia.Difference(ib) * 1000, ib.InkCount() * c.maxDifferencePerMille)
            << "threshold " << c.threshold << ": ink " << ia.InkCount() << " against " << ib.InkCount();
    }
}

}  // namespace
}  // namespace td::test
