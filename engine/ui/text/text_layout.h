// The text engine's layout: UTF-8 text laid out in a rectangle of the UI canvas as one quad per
// glyph, ready for the distance-field text shader. Paragraph direction and visual order come
// from the Unicode bidirectional algorithm (an Arabic or Hebrew line reads right to left, its
// numbers still left to right), shaping from the fonts' own tables (Arabic joining and marks,
// kerning), each run of characters from the first font of the atlas's chain that has them, and
// a visible box where none has. Lines wrap at spaces and between CJK characters; best fit
// shrinks the text until it fits the box.
//
// Box space: the origin is the box's bottom-left corner, +y up, in canvas units (the 750 x 1334
// reference canvas), the units TextStyle::fontSize is given in.
#pragma once
#include <cstdint>
#include <glm/vec2.hpp>
#include <string_view>
#include <vector>

namespace td::ui {

enum class TextAlignH { Left, Center, Right };
enum class TextAlignV { Top, Middle, Bottom };
// Paragraph direction. Auto takes it from the first letter, as the Unicode rules do; a text in
// an Arabic or Hebrew UI that starts with a Latin word or a number ("x5 ...") needs RightToLeft.
enum class TextDirection { Auto, LeftToRight, RightToLeft };

struct TextStyle {
    float fontSize = 36.f;  // pixels of the canvas (reference units), em size
    TextAlignH alignH = TextAlignH::Center;
    TextAlignV alignV = TextAlignV::Middle;
    bool wrap = true;           // wrap at spaces and between CJK characters
    bool bestFit = false;       // shrink (never grow) until it fits the box
    float minFontSize = 10.f;   // best fit's floor; below it, the text is clipped to the box
    float lineSpacing = 1.0f;   // multiple of the font's line height
    TextDirection direction = TextDirection::Auto;
};

struct GlyphQuad {              // one glyph, in box space: origin at the box's bottom-left, +y up
    glm::vec2 min, max;         // quad corners in canvas units
    glm::vec2 uvMin, uvMax;     // atlas texture coordinates (0..1), uvMin at min
    // Where the glyph came from, for tests, hit testing and debugging:
    int font = -1;              // index in the atlas's font chain; -1 for the missing-glyph box
    uint32_t glyph = 0;         // glyph index in that font
    uint32_t sourceByte = 0;    // byte offset in the UTF-8 text of the first character it draws
    int line = 0;               // the line it is on, the top line 0
};

struct TextLayout {
    std::vector<GlyphQuad> quads;  // in visual order
    float fontSize = 0;            // the size actually used (best fit may lower it)
    glm::vec2 extent{0};           // size of the laid-out text block
    int lines = 0;
    bool missingGlyphs = false;    // a box glyph stands in somewhere
    // The atlas's SizeGeneration() the uvs were computed for. When the atlas has grown since,
    // the uvs are stale and the text must be laid out again.
    uint64_t atlasSizeGeneration = 0;
};

class GlyphAtlas;  // engine/ui/text/glyph_atlas.h

// Lays out UTF-8 text in a box of the given size; adds missing glyphs to the atlas. A box
// dimension of 0 or less leaves that direction unbounded (no wrapping for width 0).
TextLayout LayoutText(GlyphAtlas& atlas, std::string_view utf8, const TextStyle& style, glm::vec2 box);

}  // namespace td::ui
