// Text shaping for the layout: UTF-8 split into paragraphs, each paragraph's bidirectional levels
// (FriBidi), its runs (same level, same font of the chain, same script), every run shaped by
// HarfBuzz with the whole paragraph as context, and the line-break opportunities. Internal to
// engine/ui/text; the layout breaks lines and orders them visually from this.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/ui/text/text_layout.h"

namespace td::ui {

class GlyphAtlas;

struct ShapedGlyph {
    uint32_t glyph = 0;
    int cluster = 0;        // index of its first character in the paragraph
    float advance = 0;      // ems
    float xOffset = 0, yOffset = 0;  // ems
    bool box = false;       // no font has the character: the atlas's box stands in
};

struct ShapedRun {
    int start = 0, end = 0;  // characters [start, end) of the paragraph
    int level = 0;           // bidi embedding level; odd is right to left
    int font = -1;           // font of the chain; -1 for a run of boxes
    std::vector<ShapedGlyph> glyphs;  // as HarfBuzz leaves them: visual order within the run
};

struct ShapedParagraph {
    std::vector<char32_t> text;
    std::vector<uint32_t> sourceByte;  // each character's byte offset in the UTF-8 input
    std::vector<float> advance;        // per character, ems (a cluster's advance on its first)
    std::vector<uint8_t> breakBefore;  // a line may start at this character
    std::vector<uint8_t> space;        // whitespace: dropped at the end of a wrapped line
    bool rtl = false;                  // paragraph direction
    std::vector<ShapedRun> runs;       // logical order
};

// Paragraphs end at '\n' (a "\r\n" counts once). Tabs read as spaces, other control characters
// are dropped, malformed UTF-8 reads as U+FFFD. Characters no font has are logged once by the
// atlas.
std::vector<ShapedParagraph> ShapeText(GlyphAtlas& atlas, std::string_view utf8,
                                        TextDirection direction = TextDirection::Auto);

}  // namespace td::ui
