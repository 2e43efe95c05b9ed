// Helpers for the text engine's tests: the shipped font chain loaded through the asset database,
// and a tiny CPU rasteriser that draws a layout's quads from the atlas the way the text shader
// does (inside where the sampled distance field reaches the edge value), so pixel tests need
// no GL.
#pragma once
#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/text/glyph_atlas.h"
#include "engine/ui/text/text_layout.h"

namespace td::test {

// The packaged asset root with the font kind installed; the shipped chain, made once.
ui::GlyphAtlas& ShippedAtlas();
std::unique_ptr<ui::GlyphAtlas> MakeShippedAtlas(ui::GlyphAtlasOptions options = {});

// Ink of a layout over the region [lo, hi] of box space, `scale` pixels per canvas unit: where
// the sampled field reaches `threshold` (the outline by default; lower values draw the text
// fattened, as an outline pass of the shader does).
class InkImage {
public:
    InkImage(const ui::GlyphAtlas& atlas, const ui::TextLayout& layout, glm::vec2 lo, glm::vec2 hi, float scale,
             float threshold = ui::GlyphAtlas::SdfEdge());
    // Ink at a point of box space (false outside the region).
    bool Ink(float x, float y) const;
    // Inked pixels whose centres lie outside the rectangle [lo, hi] / inside it.
    int CountOutside(glm::vec2 lo, glm::vec2 hi) const;
    int CountInside(glm::vec2 lo, glm::vec2 hi) const;
    // Whether some pixel of the column at box-space x is inked between y0 and y1.
    bool ColumnHasInk(float x, float y0, float y1) const;
    int width() const { return m_width; }
    int height() const { return m_height; }
    // Number of pixels that differ from another image of the same size.
    int Difference(const InkImage& other) const;
    int InkCount() const;
    bool WritePng(const std::string& file) const;  // for looking at a failure

private:
    glm::vec2 m_lo;
    float m_scale;
    int m_width, m_height;
    std::vector<uint8_t> m_ink;  // row 0 = bottom
};

// The characters of a UTF-8 string with their byte offsets.
struct Char {
    char32_t cp;
    uint32_t byte;
};
std::vector<Char> Chars(const std::string& utf8);

// The quad drawing the character at this byte offset (nullptr when none does).
const ui::GlyphQuad* QuadAt(const ui::TextLayout& layout, uint32_t byte);

}  // namespace td::test
