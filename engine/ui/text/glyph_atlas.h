// The glyph atlas: the text engine's fonts (a fallback chain: each character is drawn from the
// first font that has it), the signed-distance-field glyph bitmap shared by all UI text, and
// the cache of glyphs already in it.
//
// The bitmap is one R8 page that starts small and doubles (width, then height) when a glyph no
// longer fits. Each glyph is stored as a distance field rasterised at RasterEm() pixels per em:
// 128 (SdfEdge() = 0.5 after normalising) is the outline, larger values lie inside, and one
// SdfSpread() pixel of the raster is 128 / SdfSpread() steps of the 8-bit value, so the shader
// can turn outline and shadow widths into field values. Rows run from the top of each glyph
// downwards, so a quad's uvMin (its bottom-left) has the larger v.
//
// Generation() changes whenever the bitmap does (the renderer re-uploads it);
// SizeGeneration() only when it grows, which invalidates the uvs of earlier layouts.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace td::ui {

struct FontFace;  // engine/ui/text/font_face.h

// The fonts the game ships, in fallback order.
inline const std::vector<std::string>& DefaultFontChain() {
    static const std::vector<std::string> chain{"Fonts/DejaVuSans-Bold", "Fonts/WenQuanYiMicroHei-Subset"};
    return chain;
}

// A font handed to the atlas: a name for logs and its file's bytes.
struct FontSource {
    std::string name;
    std::shared_ptr<const std::string> bytes;
};

// How glyph distance fields are made. Both start from FreeType's outlines. The default turns
// FreeType's anti-aliased coverage into a field with an exact Euclidean distance transform,
// about thirty times faster than FreeType's own SDF renderer (FT_RENDER_MODE_SDF), which
// stays available as the reference.
enum class SdfMethod { DistanceTransform, FreeTypeSdf };

struct GlyphAtlasOptions {
    int rasterEm = 40;      // pixels per em glyphs are rasterised at
    int spread = 5;         // distance field reach, in raster pixels, each side of the outline
    int initialSize = 256;  // first page, width and height
    int maxSize = 4096;     // the page never grows beyond this, either way
    SdfMethod method = SdfMethod::DistanceTransform;
};

class GlyphAtlas {
public:
    // A glyph's place in the bitmap and its placement on the baseline, in raster pixels.
    struct Glyph {
        int x = 0, y = 0, w = 0, h = 0;  // rectangle in the bitmap (w = 0: nothing to draw)
        float left = 0;                   // from the pen position to the rectangle's left edge
        float top = 0;                    // from the baseline up to the rectangle's top edge
    };

    // Fonts without bytes, or that FreeType cannot open, are logged and left out of the chain.
    explicit GlyphAtlas(std::vector<FontSource> fonts, GlyphAtlasOptions options = {});
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // The chain from files on disk, or from font assets ("Fonts/X", which needs the font kind,
    // InstallFontAssets()); a missing one is logged and skipped, so the text falls back to the
    // others.
    static std::unique_ptr<GlyphAtlas> FromFiles(const std::vector<std::string>& files, GlyphAtlasOptions options = {});
    static std::unique_ptr<GlyphAtlas> FromAssets(const std::vector<std::string>& assetPaths = DefaultFontChain(),
                                                  GlyphAtlasOptions options = {});

    const uint8_t* Pixels() const;  // Width() * Height() bytes, row by row
    int Width() const;
    int Height() const;
    uint64_t Generation() const;
    uint64_t SizeGeneration() const;
    float SdfSpread() const;  // raster pixels
    float RasterEm() const;   // raster pixels per em
    static constexpr float SdfEdge() { return 128.f / 255.f; }

    // Shapes the text and puts every glyph it needs into the bitmap now (a language's strings at
    // start-up, so the first frame that shows them does no rasterising).
    void Prewarm(std::string_view utf8);

    int FontCount() const;
    const std::string& FontName(int font) const;
    // The first font of the chain with a glyph for the character, or -1.
    int FontFor(char32_t codepoint) const;
    size_t GlyphCount() const;  // glyphs in the bitmap

    // For the layout: a font of the chain, a glyph rasterised on first use (the box when the
    // atlas is full), the box that stands in for characters no font has.
    const FontFace& Face(int font) const;
    const Glyph& GetGlyph(int font, uint32_t glyphIndex);
    const Glyph& BoxGlyph();
    float BoxAdvance() const;  // in ems
    // Logs the first time a character is found in no font; true when this was that time.
    bool NoteMissing(char32_t codepoint);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace td::ui
