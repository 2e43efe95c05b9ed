// The text engine's layout API: lays UTF-8 text out in a box as glyph quads over one SDF atlas.
// (The declarations the UI layer draws from; the text engine implements them.)
#pragma once
#include <glm/vec2.hpp>
#include <string_view>
#include <vector>

namespace td::ui {
enum class TextAlignH { Left, Center, Right };
enum class TextAlignV { Top, Middle, Bottom };
struct TextStyle {
    float fontSize = 36.f;        // pixels of the canvas (reference units), em size
    TextAlignH alignH = TextAlignH::Center;
    TextAlignV alignV = TextAlignV::Middle;
    bool wrap = true;             // wrap at spaces and between CJK characters
    bool bestFit = false;         // shrink (never grow) until it fits the box
    float minFontSize = 10.f;     // best fit's floor; below it, the text is clipped to the box
    float lineSpacing = 1.0f;     // multiple of the font's line height
};
struct GlyphQuad {                // one glyph, in box space: origin at the box's bottom-left, +y up
    glm::vec2 min, max;           // quad corners in canvas units
    glm::vec2 uvMin, uvMax;       // atlas texture coordinates (0..1), uvMin at min
};
struct TextLayout {
    std::vector<GlyphQuad> quads; // in visual order
    float fontSize = 0;           // the size actually used (best fit may lower it)
    glm::vec2 extent{0};          // size of the laid-out text block
    int lines = 0;
    bool missingGlyphs = false;   // a box glyph stands in somewhere
};
class GlyphAtlas;                 // owns the fonts, the SDF atlas bitmap (R8, single page, grows by doubling; a 'generation' counter
                                  // that changes when the bitmap changes so the renderer re-uploads), the glyph cache
// Lays out UTF-8 text in a box of the given size; adds missing glyphs to the atlas.
TextLayout LayoutText(GlyphAtlas& atlas, std::string_view utf8, const TextStyle& style, glm::vec2 box);
}
