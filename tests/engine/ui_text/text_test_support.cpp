/*
 * Prepares the glyph atlas that text tests draw from and turns a laid-out text into a byte mask
 * that can be queried without a GPU. The InkImage constructor does all the sampling; the query
 * methods then read only the finished mask, mapping between box space and pixels with the stored
 * corner and scale. Chars and QuadAt meet at the byte offset: one reports where each character
 * starts in the string, the other finds the quad carrying that offset.
 */
#include "engine/ui_text/text_test_support.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/asset_database.h"
#include "engine/render/image.h"
#include "engine/ui/text/font_asset.h"

namespace td::test {

// The root and the font kind must be in place before FromAssets looks the chain up. This changes
// process-wide asset state, so overlays a test added earlier are gone after the call.
std::unique_ptr<ui::GlyphAtlas> MakeShippedAtlas(ui::GlyphAtlasOptions options) {
    AssetDatabase::ClearOverlays();
    AssetDatabase::SetRoot(TD_SOURCE_ASSET_ROOT);
    ui::InstallFontAssets();
    return ui::GlyphAtlas::FromAssets(ui::DefaultFontChain(), options);
}

ui::GlyphAtlas& ShippedAtlas() {
    // Built on the first call only; later calls leave the asset database as they find it.
    static std::unique_ptr<ui::GlyphAtlas> atlas = MakeShippedAtlas();
    return *atlas;
}

namespace {

float Sample(const ui::GlyphAtlas& atlas, glm::vec2 uv) {
    const int w = atlas.Width(), h = atlas.Height();
    float fx = uv.x * float(w) - 0.5f, fy = uv.y * float(h) - 0.5f;
    int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    float tx = fx - float(x0), ty = fy - float(y0);
    auto at = [&](int x, int y) {
        // Border texels repeat: u = 0 gives x0 = -1, and both neighbours then read column 0.
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return float(atlas.Pixels()[size_t(y) * size_t(w) + size_t(x)]);
    };
    float top = at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx;
    float bottom = at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx;
    return (top * (1 - ty) + bottom * ty) / 255.f;
}

}  // namespace

InkImage::InkImage(const ui::GlyphAtlas& atlas, const ui::TextLayout& layout, glm::vec2 lo, glm::vec2 hi, float scale,
                   float threshold)
    : m_lo(lo), m_scale(scale) {
    // Rounding up keeps a partial last pixel (10.2 units at scale 2 make 21 pixels), and the
    // minimum of 1 keeps an empty region from giving an empty mask.
    m_width = std::max(1, int(std::ceil((hi.x - lo.x) * scale)));
    m_height = std::max(1, int(std::ceil((hi.y - lo.y) * scale)));
    m_ink.assign(size_t(m_width) * size_t(m_height), 0);
    for (const ui::GlyphQuad& q : layout.quads) {
        // Floor and ceil widen the quad to whole pixels, then the image bounds clip it; a quad
        // wholly outside leaves an empty loop.
        int x0 = std::max(0, int(std::floor((q.min.x - lo.x) * scale)));
        int x1 = std::min(m_width, int(std::ceil((q.max.x - lo.x) * scale)));
        int y0 = std::max(0, int(std::floor((q.min.y - lo.y) * scale)));
        int y1 = std::min(m_height, int(std::ceil((q.max.y - lo.y) * scale)));
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                // Tests the pixel's centre: with lo at 0 and scale 2, pixel 3 stands for 1.75.
                glm::vec2 p = lo + (glm::vec2(float(x), float(y)) + 0.5f) / scale;
                // The widened range can include centres beyond the quad, whose UVs would run past
                // the glyph's own part of the atlas.
                if (p.x < q.min.x || p.x > q.max.x || p.y < q.min.y || p.y > q.max.y) continue;
                glm::vec2 t = (p - q.min) / (q.max - q.min);
                glm::vec2 uv = q.uvMin + (q.uvMax - q.uvMin) * t;
                // Pixels are set and never cleared here, so overlapping quads add up.
                if (Sample(atlas, uv) >= threshold) m_ink[size_t(y) * size_t(m_width) + size_t(x)] = 255;
            }
        }
    }
}

bool InkImage::Ink(float x, float y) const {
    // Floor, not a plain cast: a point 0.3 pixels left of the region must become -1 and be
    // rejected, not be truncated to column 0.
    int px = int(std::floor((x - m_lo.x) * m_scale)), py = int(std::floor((y - m_lo.y) * m_scale));
    if (px < 0 || py < 0 || px >= m_width || py >= m_height) return false;
    return m_ink[size_t(py) * size_t(m_width) + size_t(px)] != 0;
}

int InkImage::CountOutside(glm::vec2 lo, glm::vec2 hi) const {
    int n = 0;
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            if (!m_ink[size_t(y) * size_t(m_width) + size_t(x)]) continue;
            glm::vec2 p = m_lo + (glm::vec2(float(x), float(y)) + 0.5f) / m_scale;
            // A centre exactly on the edge counts as inside, so for one rectangle this and
            // CountInside add up to InkCount.
            if (p.x < lo.x || p.y < lo.y || p.x > hi.x || p.y > hi.y) ++n;
        }
    return n;
}

int InkImage::CountInside(glm::vec2 lo, glm::vec2 hi) const {
    int n = 0;
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            if (!m_ink[size_t(y) * size_t(m_width) + size_t(x)]) continue;
            glm::vec2 p = m_lo + (glm::vec2(float(x), float(y)) + 0.5f) / m_scale;
            if (p.x >= lo.x && p.y >= lo.y && p.x <= hi.x && p.y <= hi.y) ++n;
        }
    return n;
}

bool InkImage::ColumnHasInk(float x, float y0, float y1) const {
    int px = int(std::floor((x - m_lo.x) * m_scale));
    if (px < 0 || px >= m_width) return false;
    int a = std::max(0, int(std::floor((y0 - m_lo.y) * m_scale)));
    // The last row is inclusive, so the scan can touch the row just above y1: with m_lo.y = 0 and
    // scale 4, 1 to 2 covers rows 4 to 8.
    int b = std::min(m_height - 1, int(std::ceil((y1 - m_lo.y) * m_scale)));
    for (int y = a; y <= b; ++y)
        if (m_ink[size_t(y) * size_t(m_width) + size_t(px)]) return true;
    return false;
}

int InkImage::Difference(const InkImage& other) const {
    // Images of unequal size count as wholly different, measured by this image's pixels. The
    // corner and scale are not compared.
    if (other.m_width != m_width || other.m_height != m_height) return m_width * m_height;
    int n = 0;
    for (size_t i = 0; i < m_ink.size(); ++i) n += m_ink[i] != other.m_ink[i];
    return n;
}

int InkImage::InkCount() const { return int(std::count(m_ink.begin(), m_ink.end(), uint8_t(255))); }

bool InkImage::WritePng(const std::string& file) const {
    std::vector<uint8_t> rgba(size_t(m_width) * size_t(m_height) * 4);
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            // Flips the rows, since the mask starts at the bottom, and inverts them so ink comes
            // out black on white.
            uint8_t v = 255 - m_ink[size_t(m_height - 1 - y) * size_t(m_width) + size_t(x)];
            uint8_t* p = &rgba[(size_t(y) * size_t(m_width) + size_t(x)) * 4];
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    std::string error;
    return td::WritePNG(file, m_width, m_height, rgba.data(), &error);
}

std::vector<Char> Chars(const std::string& s) {
    std::vector<Char> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length; anything not matching the first three patterns
        // is taken as four bytes, so the input should be well-formed UTF-8.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        // For the bytes C3 A9, 0x03 shifted by six and joined with 0x29 gives 0xE9. The size check
        // stops a sequence cut off by the end of the string from reading past it.
        for (size_t k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back({cp, uint32_t(i)});
        i += n;
    }
    return out;
}

// Returns the first match in layout order. The pointer refers into the layout's own list, so it is
// good only while that list lives unchanged.
const ui::GlyphQuad* QuadAt(const ui::TextLayout& layout, uint32_t byte) {
    for (const auto& q : layout.quads)
        if (q.sourceByte == byte) return &q;
    return nullptr;
}

}  // namespace td::test
