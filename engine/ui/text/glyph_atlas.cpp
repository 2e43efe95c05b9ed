/*
 * Rasterises glyphs on first use into one growing single-channel page of distance fields and
 * remembers where each one lies. The constructor opens the fonts for FreeType and HarfBuzz and
 * stores the missing-glyph box first, because later failures fall back to it. GetGlyph answers
 * from the cache or calls Rasterise, which renders the glyph and hands it to Store; Store gets a
 * spot from Place, and Place calls Grow when the page is full. Growth keeps pixel positions but
 * changes the page size, so normalised coordinates have to be worked out again after it.
 */
#include "engine/ui/text/glyph_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "engine/assets/asset_database.h"
#include "engine/core/log.h"
#include "engine/ui/text/distance_field.h"
#include "engine/ui/text/font_asset.h"
#include "engine/ui/text/font_face.h"
#include "engine/ui/text/shaping.h"

namespace td::ui {
namespace {

// The missing-glyph box, in ems: a hollow rectangle a little narrower than a digit.
constexpr float kBoxAdvance = 0.7f;
// 0.08 + 0.54 leaves 0.08 of the 0.7 advance on the right, so the box sits centred in it.
constexpr float kBoxLeft = 0.08f;
constexpr float kBoxWidth = 0.54f;
constexpr float kBoxHeight = 0.72f;
constexpr float kBoxStroke = 0.07f;
// Key of the box in the glyph cache (no font has index -1).
constexpr uint64_t kBoxKey = ~uint64_t(0);
// Empty pixels between glyphs, so bilinear sampling at a quad's edge never reads a neighbour.
constexpr int kGap = 1;

// The font fills the high 32 bits and the glyph the low 32: font 1, glyph 5 gives 0x100000005.
// Equal glyph numbers of two fonts therefore never collide.
uint64_t GlyphKey(int font, uint32_t glyph) { return (uint64_t(uint32_t(font)) << 32) | glyph; }

std::string CodepointName(char32_t cp) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", unsigned(cp));
    return buf;
}

}  // namespace

struct GlyphAtlas::Impl {
    GlyphAtlasOptions options;
    FT_Library library = nullptr;
    std::vector<FontFace> faces;

    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    // generation moves when pixels or size change, sizeGeneration only when the size does.
    uint64_t generation = 1, sizeGeneration = 1;

    // Shelf packing: rows of glyphs, each as tall as its first glyph (with a little slack).
    struct Shelf {
        int y, height, x;
    };
    std::vector<Shelf> shelves;
    int shelvesBottom = 0;

    std::unordered_map<uint64_t, Glyph> glyphs;  // node-based: references stay valid
    // Mutable because the const FontFor fills it; -1 is kept as well, so a character no font has
    // is searched for only once.
    mutable std::unordered_map<char32_t, int> fontFor;
    std::unordered_set<char32_t> missingLogged;
    bool fullLogged = false;

    // Working buffers shared by all glyphs; their content lasts only until the next field is made,
    // so Store has to copy it out first.
    std::vector<uint8_t> field;
    DistanceFieldScratch scratch;

    // Faces go before the library that made them. The font bytes are members of faces and are
    // released after this body, so they outlive the FreeType and HarfBuzz objects reading them.
    ~Impl() {
        for (auto& f : faces) {
            if (f.hb) hb_font_destroy(f.hb);
            if (f.ft) FT_Done_Face(f.ft);
        }
        if (library) FT_Done_FreeType(library);
    }

    // Doubles the shorter side, width first on a tie: 512x512, 1024x512, 1024x1024. When the new
    // side would pass maxSize it returns false and changes nothing.
    bool Grow() {
        int w = width, h = height;
        if (w <= h) w *= 2;
        else h *= 2;
        if (w > options.maxSize || h > options.maxSize) return false;
        std::vector<uint8_t> grown(size_t(w) * h, 0);
        for (int y = 0; y < height; ++y)
            std::copy_n(pixels.data() + size_t(y) * width, width, grown.data() + size_t(y) * w);
        pixels.swap(grown);
        width = w;
        height = h;
        ++sizeGeneration;
        ++generation;
        return true;
    }

    // A place for a w x h rectangle (gaps included by the caller), growing the page if needed.
    bool Place(int w, int h, int& outX, int& outY) {
        // Each round tries the open shelves, then a new shelf, then a larger page. It ends because
        // Grow refuses at maxSize.
        for (;;) {
            // The height test accepts from 60% of the shelf up to all of it: a shelf 45 high takes
            // heights 27 to 45.
            for (auto& s : shelves) {
                // A shelf takes glyphs up to its height and not much shorter, so short glyphs
                // (dots, commas) do not waste tall shelves.
                if (h <= s.height && h * 10 >= s.height * 6 && s.x + w <= width) {
                    outX = s.x;
                    outY = s.y;
                    s.x += w;
                    return true;
                }
            }
            // A glyph 40 high opens a shelf of 45, so slightly taller ones can join it later.
            // Below 8 the integer division adds nothing.
            int shelfHeight = h + h / 8;
            if (w <= width && shelvesBottom + shelfHeight <= height) {
                shelves.push_back({shelvesBottom, shelfHeight, w});
                outX = 0;
                outY = shelvesBottom;
                shelvesBottom += shelfHeight;
                return true;
            }
            // After growth the search starts over, since a wider page also gives the existing
            // shelves more room.
            if (!Grow()) return false;
        }
    }

    // Copies a field into the page; false when the page is full at its largest.
    bool Store(uint64_t key, const uint8_t* src, int w, int h, int pitch, float left, float top, Glyph*& out) {
        Glyph g;
        g.left = left;
        g.top = top;
        // A glyph without ink takes no room and leaves generation alone, but it still gets a cache
        // entry, so it is not rendered again.
        if (w > 0 && h > 0) {
            int x = 0, y = 0;
            if (!Place(w + kGap, h + kGap, x, y)) return false;
            // Place may have swapped pixels and changed width, so the destination is worked out
            // only after it. The gap column and row are not written and stay 0.
            for (int row = 0; row < h; ++row)
                std::copy_n(src + size_t(row) * pitch, w, pixels.data() + size_t(y + row) * width + x);
            g.x = x;
            g.y = y;
            g.w = w;
            g.h = h;
            ++generation;
        }
        out = &(glyphs[key] = g);
        return true;
    }

    const Glyph& MakeBox() {
        const float em = float(options.rasterEm);
        // At an em of 48 the box is 26 x 35 with a stroke of 3 (25.92, 34.56 and 3.36 rounded).
        // The minimums keep a visible frame at small sizes.
        const int w = std::max(3, int(std::lround(kBoxWidth * em)));
        const int h = std::max(3, int(std::lround(kBoxHeight * em)));
        const int stroke = std::max(1, int(std::lround(kBoxStroke * em)));
        std::vector<uint8_t> cover(size_t(w) * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (x < stroke || y < stroke || x >= w - stroke || y >= h - stroke) cover[size_t(y) * w + x] = 255;
        // The field is pad larger on each side, so the stored left moves back by pad and the top
        // up by pad. The box itself still stands on the baseline.
        const int pad = options.spread;
        CoverageToDistanceField(cover.data(), w, h, w, pad, float(options.spread), field, scratch);
        Glyph* g = nullptr;
        // The box goes in first, into an empty page; only a page smaller than one glyph has no
        // room for it, and then the box is blank.
        if (!Store(kBoxKey, field.data(), w + 2 * pad, h + 2 * pad, w + 2 * pad, kBoxLeft * em - float(pad),
                   float(h + pad), g)) {
            LogError("text: a " + std::to_string(options.maxSize) + " px glyph atlas has no room for one glyph");
            // An entry is made even here, because BoxGlyph and Rasterise read this key with at(),
            // which throws when it is absent.
            g = &(glyphs[kBoxKey] = Glyph{});
        }
        return *g;
    }

    // Expects a valid font index and a glyph not yet cached; GetGlyph checks both. Two flags
    // separate the failures: rendered false means FreeType could not draw the glyph, rendered
    // without placed means the page had no room. Either way the glyph is cached as the box.
    const Glyph& Rasterise(int font, uint32_t glyphIndex) {
        FontFace& face = faces[size_t(font)];
        const uint64_t key = GlyphKey(font, glyphIndex);
        Glyph* stored = nullptr;
        bool rendered = false, placed = false;
        // Hinting would fit the shape to the pixel grid of the raster size, while the field is
        // drawn at many sizes. NO_BITMAP asks for the outline even where the font carries embedded
        // bitmaps.
        if (FT_Load_Glyph(face.ft, glyphIndex, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
            FT_GlyphSlot slot = face.ft->glyph;
            if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points == 0) {
                rendered = true;  // a space: nothing to draw
                placed = Store(key, nullptr, 0, 0, 0, 0, 0, stored);
            } else if (options.method == SdfMethod::FreeTypeSdf) {
                if (FT_Render_Glyph(slot, FT_RENDER_MODE_SDF) == 0) {
                    const FT_Bitmap& b = slot->bitmap;
                    // FreeType's SDF bitmap already includes the border of the spread, and its
                    // left and top count it, so no pad is added here.
                    rendered = true;
                    placed = Store(key, b.buffer, int(b.width), int(b.rows), b.pitch, float(slot->bitmap_left),
                                   float(slot->bitmap_top), stored);
                }
            } else if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
                const FT_Bitmap& b = slot->bitmap;
                const int pad = options.spread;
                rendered = true;
                if (b.width == 0 || b.rows == 0) {
                    placed = Store(key, nullptr, 0, 0, 0, 0, 0, stored);
                } else {
                    CoverageToDistanceField(b.buffer, int(b.width), int(b.rows), b.pitch, pad, float(options.spread),
                                            field, scratch);
                    // With a pad of 8, a bitmap 20 wide at left 2 and top 35 becomes a field 36
                    // wide at left -6 and top 43.
                    const int fw = int(b.width) + 2 * pad;
                    placed = Store(key, field.data(), fw, int(b.rows) + 2 * pad, fw, float(slot->bitmap_left - pad),
                                   float(slot->bitmap_top + pad), stored);
                }
            }
        }
        if (placed) return *stored;
        if (!rendered) {
            LogError("text: glyph " + std::to_string(glyphIndex) + " of '" + face.name + "' cannot be rasterised");
        } else if (!fullLogged) {
            // The flag silences only the log. Other glyphs are still tried, since a smaller one
            // may fit on an open shelf.
            fullLogged = true;
            LogError("text: the glyph atlas is full (" + std::to_string(width) + "x" + std::to_string(height) +
                     "); further glyphs are drawn as boxes");
        }
        // Remembered as the box, so it is not tried (and logged) again every frame.
        Glyph box = glyphs.at(kBoxKey);
        // The copy points at the box's own pixels, so it takes no further room on the page.
        return glyphs[key] = box;
    }
};

GlyphAtlas::GlyphAtlas(std::vector<FontSource> fonts, GlyphAtlasOptions options) : m(std::make_unique<Impl>()) {
    options.rasterEm = std::clamp(options.rasterEm, 8, 256);
    options.spread = std::clamp(options.spread, 1, 32);
    // Has to be clamped before initialSize, which uses it as its upper bound; std::clamp needs the
    // lower bound not to exceed the upper.
    options.maxSize = std::clamp(options.maxSize, 64, 16384);
    options.initialSize = std::clamp(options.initialSize, 64, options.maxSize);
    m->options = options;
    m->width = m->height = options.initialSize;
    m->pixels.assign(size_t(m->width) * m->height, 0);
    if (FT_Init_FreeType(&m->library) != 0) {
        // With no library the loop below stops at once and faces stays empty, so GetGlyph returns
        // the box for every font index.
        m->library = nullptr;
        LogError("text: FreeType cannot be initialised; every character is drawn as a box");
    } else {
        // Gives FreeType's own SDF renderer the same reach as CoverageToDistanceField, so
        // SdfSpread holds for both methods.
        FT_Int spread = options.spread;
        FT_Property_Set(m->library, "sdf", "spread", &spread);
    }
    for (auto& src : fonts) {
        if (!m->library) break;
        if (!src.bytes || src.bytes->empty()) {
            LogError("text: the font '" + src.name + "' is empty and is left out");
            // A skipped font takes no index: if the second of three is left out, the third becomes
            // font 1.
            continue;
        }
        FontFace face;
        face.name = src.name;
        face.bytes = src.bytes;
        if (FT_New_Memory_Face(m->library, reinterpret_cast<const FT_Byte*>(face.bytes->data()),
                               FT_Long(face.bytes->size()), 0, &face.ft) != 0) {
            LogError("text: FreeType cannot open the font '" + src.name + "'; it is left out");
            continue;
        }
        FT_Set_Pixel_Sizes(face.ft, 0, FT_UInt(options.rasterEm));
        // Neither library copies the bytes, and the blob has no release callback; the shared
        // pointer in face.bytes keeps them alive. The destroy calls below drop only this
        // function's references, as the font holds its face and the face its blob.
        hb_blob_t* blob = hb_blob_create(face.bytes->data(), unsigned(face.bytes->size()), HB_MEMORY_MODE_READONLY,
                                         nullptr, nullptr);
        hb_face_t* hbFace = hb_face_create(blob, 0);
        hb_blob_destroy(blob);
        face.hb = hb_font_create(hbFace);
        hb_face_destroy(hbFace);
        // At least 1, because the metrics below are divided by it.
        face.upem = float(std::max(1u, hb_face_get_upem(hb_font_get_face(face.hb))));
        hb_font_set_scale(face.hb, int(face.upem), int(face.upem));
        hb_font_extents_t ext{};
        // With upem 1000, ascender 800, descender -200 and a gap of 90, this gives 0.8, -0.2 and a
        // line height of 1.09. Without usable extents the defaults of FontFace stay.
        if (hb_font_get_h_extents(face.hb, &ext) && ext.ascender > ext.descender) {
            face.ascender = float(ext.ascender) / face.upem;
            face.descender = float(ext.descender) / face.upem;
            face.lineHeight = float(ext.ascender - ext.descender + ext.line_gap) / face.upem;
        }
        // FontFace has no destructor, so the moved-from local frees nothing; Impl's destructor
        // releases the handles.
        m->faces.push_back(std::move(face));
    }
    if (m->faces.empty()) LogError("text: the glyph atlas has no font; every character is drawn as a box");
    m->MakeBox();
}

// Defined here because destroying the unique_ptr needs the complete Impl.
GlyphAtlas::~GlyphAtlas() = default;

std::unique_ptr<GlyphAtlas> GlyphAtlas::FromFiles(const std::vector<std::string>& files, GlyphAtlasOptions options) {
    std::vector<FontSource> fonts;
    for (auto& file : files) {
        std::string bytes;
        if (!AssetDatabase::ReadFile(file, bytes)) {
            LogError("text: cannot read the font file '" + file + "'");
            continue;
        }
        fonts.push_back({file, std::make_shared<const std::string>(std::move(bytes))});
    }
    return std::make_unique<GlyphAtlas>(std::move(fonts), options);
}

std::unique_ptr<GlyphAtlas> GlyphAtlas::FromAssets(const std::vector<std::string>& assetPaths,
                                                   GlyphAtlasOptions options) {
    std::vector<FontSource> fonts;
    for (auto& path : assetPaths) {
        auto font = AssetDatabase::Load<FontAsset>(path);
        if (!font) {
            // A file that is there but cannot be read has been logged by the import already.
            const bool present = !AssetDatabase::Locate(path).empty();
            LogError("text: the font '" + path + (present ? "' cannot be loaded" : "' is missing") +
                     "; the next font of the chain stands in");
            continue;
        }
        // Hands on the asset's shared buffer, so the atlas keeps the bytes alive even if the asset
        // is dropped.
        fonts.push_back({path, font->bytes});
    }
    return std::make_unique<GlyphAtlas>(std::move(fonts), options);
}

// The pointer is good only until the next growth, which replaces the buffer.
const uint8_t* GlyphAtlas::Pixels() const { return m->pixels.data(); }
int GlyphAtlas::Width() const { return m->width; }
int GlyphAtlas::Height() const { return m->height; }
uint64_t GlyphAtlas::Generation() const { return m->generation; }
uint64_t GlyphAtlas::SizeGeneration() const { return m->sizeGeneration; }
float GlyphAtlas::SdfSpread() const { return float(m->options.spread); }
float GlyphAtlas::RasterEm() const { return float(m->options.rasterEm); }
int GlyphAtlas::FontCount() const { return int(m->faces.size()); }
// An index out of range throws here and in Face, whereas GetGlyph answers it with the box.
const std::string& GlyphAtlas::FontName(int font) const { return m->faces.at(size_t(font)).name; }
const FontFace& GlyphAtlas::Face(int font) const { return m->faces.at(size_t(font)); }
// Counts cache entries, including the box, blank glyphs and glyphs that were replaced by the box.
size_t GlyphAtlas::GlyphCount() const { return m->glyphs.size(); }
float GlyphAtlas::BoxAdvance() const { return kBoxAdvance; }

// The first font in chain order that has the character wins, so the order given to the constructor
// sets the priority.
int GlyphAtlas::FontFor(char32_t codepoint) const {
    auto it = m->fontFor.find(codepoint);
    if (it != m->fontFor.end()) return it->second;
    int found = -1;
    for (size_t i = 0; i < m->faces.size(); ++i)
        if (m->faces[i].Has(codepoint)) {
            found = int(i);
            break;
        }
    m->fontFor.emplace(codepoint, found);
    return found;
}

const GlyphAtlas::Glyph& GlyphAtlas::GetGlyph(int font, uint32_t glyphIndex) {
    if (font < 0 || size_t(font) >= m->faces.size()) return BoxGlyph();
    auto it = m->glyphs.find(GlyphKey(font, glyphIndex));
    if (it != m->glyphs.end()) return it->second;
    return m->Rasterise(font, glyphIndex);
}

const GlyphAtlas::Glyph& GlyphAtlas::BoxGlyph() { return m->glyphs.at(kBoxKey); }

bool GlyphAtlas::NoteMissing(char32_t codepoint) {
    // insert reports whether the character is new, so each one is logged, and answered with true,
    // only the first time.
    if (!m->missingLogged.insert(codepoint).second) return false;
    LogWarning("text: no font has " + CodepointName(codepoint) + "; a box stands in for it");
    return true;
}

void GlyphAtlas::Prewarm(std::string_view utf8) {
    // Shaping picks the glyph numbers real text will ask for, which can differ from one glyph per
    // character, as with ligatures. Boxes are skipped because the constructor has stored theirs.
    for (const ShapedParagraph& p : ShapeText(*this, utf8))
        for (const ShapedRun& run : p.runs)
            for (const ShapedGlyph& g : run.glyphs)
                if (!g.box) GetGlyph(run.font, g.glyph);
}

}  // namespace td::ui
