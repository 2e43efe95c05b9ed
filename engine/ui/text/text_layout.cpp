#include "engine/ui/text/text_layout.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <limits>

#include "engine/ui/text/font_face.h"
#include "engine/ui/text/glyph_atlas.h"
#include "engine/ui/text/shaping.h"

namespace td::ui {
namespace {

struct Line {
    int para = 0;
    int start = 0, end = 0;  // characters [start, end), trailing spaces left out
    float width = 0;         // ems
};

struct LineMetrics {
    float ascender = 0.8f, descender = -0.2f, lineHeight = 1.0f;  // ems
};

// Breaks every paragraph into lines no wider than maxWidth ems (greedy: as many characters
// as fit, ending at the last break opportunity; a word wider than the whole line is cut
// between clusters so it still stays inside). True when a word had to be cut.
bool BreakLines(const std::vector<ShapedParagraph>& paras, float maxWidth, std::vector<Line>& lines) {
    lines.clear();
    bool wordCut = false;
    for (int pi = 0; pi < int(paras.size()); ++pi) {
        const ShapedParagraph& p = paras[size_t(pi)];
        const int n = int(p.text.size());
        auto emit = [&](int s, int e) {
            while (e > s && p.space[size_t(e - 1)]) --e;
            float w = 0;
            for (int k = s; k < e; ++k) w += p.advance[size_t(k)];
            lines.push_back({pi, s, e, w});
        };
        int lineStart = 0, lastBreak = -1;
        float width = 0;  // of [lineStart, i)
        for (int i = 0; i < n; ++i) {
            if (i > lineStart && p.breakBefore[size_t(i)]) lastBreak = i;
            const float w = p.advance[size_t(i)];
            while (!p.space[size_t(i)] && w > 0 && width + w > maxWidth && i > lineStart) {
                int cut = lastBreak > lineStart ? lastBreak : -1;
                if (cut < 0) {
                    // No opportunity on the line: cut before this cluster, unless nothing but
                    // spaces would be left on the line.
                    bool ink = false;
                    for (int k = lineStart; k < i && !ink; ++k) ink = !p.space[size_t(k)];
                    if (!ink) break;
                    cut = i;
                    wordCut = true;
                }
                emit(lineStart, cut);
                lineStart = cut;
                lastBreak = -1;
                width = 0;
                for (int k = lineStart; k < i; ++k) width += p.advance[size_t(k)];
                for (int k = lineStart + 1; k <= i; ++k)
                    if (p.breakBefore[size_t(k)]) lastBreak = k;
            }
            width += w;
        }
        emit(lineStart, n);
    }
    return wordCut;
}

float BlockHeight(int lines, float fontSize, const LineMetrics& m, float lineSpacing) {
    if (lines <= 0) return 0;
    return (m.ascender - m.descender) * fontSize + float(lines - 1) * m.lineHeight * lineSpacing * fontSize;
}

struct Piece {
    const ShapedRun* run;
    int level;
};

// Clips a quad to the box, moving its uvs with its edges; false when nothing is left.
bool ClipQuad(GlyphQuad& q, glm::vec2 box) {
    glm::vec2 lo = glm::max(q.min, glm::vec2(0)), hi = glm::min(q.max, box);
    if (lo.x >= hi.x || lo.y >= hi.y) return false;
    glm::vec2 size = q.max - q.min, duv = q.uvMax - q.uvMin;
    glm::vec2 t0 = (lo - q.min) / size, t1 = (hi - q.min) / size;
    glm::vec2 uv0 = q.uvMin + duv * t0, uv1 = q.uvMin + duv * t1;
    q.min = lo;
    q.max = hi;
    q.uvMin = uv0;
    q.uvMax = uv1;
    return true;
}

}  // namespace

TextLayout LayoutText(GlyphAtlas& atlas, std::string_view utf8, const TextStyle& style, glm::vec2 box) {
    TextLayout out;
    out.atlasSizeGeneration = atlas.SizeGeneration();
    if (utf8.empty() || !(style.fontSize > 0)) return out;

    const std::vector<ShapedParagraph> paras = ShapeText(atlas, utf8, style.direction);
    LineMetrics metrics;
    if (atlas.FontCount() > 0) {
        const FontFace& primary = atlas.Face(0);
        metrics = {primary.ascender, primary.descender, primary.lineHeight};
    }
    const float lineSpacing = std::max(0.f, style.lineSpacing);
    const bool wrap = style.wrap && box.x > 0;

    std::vector<Line> lines;
    float maxWidth = 0;
    auto measure = [&](float fontSize) {
        bool wordCut = BreakLines(paras, wrap ? box.x / fontSize : std::numeric_limits<float>::infinity(), lines);
        maxWidth = 0;
        for (const Line& l : lines) maxWidth = std::max(maxWidth, l.width);
        return wordCut;
    };
    // A small tolerance, so a text measured to fit exactly is not shrunk by rounding. Best fit
    // shrinks a word rather than cut it; only at the floor are words cut.
    auto fits = [&](float fontSize) {
        if (measure(fontSize)) return false;
        bool fitsX = box.x <= 0 || maxWidth * fontSize <= box.x * 1.0001f;
        bool fitsY = box.y <= 0 || BlockHeight(int(lines.size()), fontSize, metrics, lineSpacing) <= box.y * 1.0001f;
        return fitsX && fitsY;
    };

    float fontSize = style.fontSize;
    bool clip = false;
    if (style.bestFit && !fits(fontSize)) {
        float lo = std::min(std::max(style.minFontSize, 0.01f), fontSize), hi = fontSize;
        if (!fits(lo)) {
            fontSize = lo;
            clip = true;
        } else {
            // Wrapping makes the fit only roughly monotonic in the size; lo always fits.
            for (int it = 0; it < 14 && hi - lo > 0.05f; ++it) {
                float mid = 0.5f * (lo + hi);
                if (fits(mid)) lo = mid;
                else hi = mid;
            }
            fontSize = lo;
        }
    }
    measure(fontSize);

    out.fontSize = fontSize;
    out.lines = int(lines.size());
    const float blockHeight = BlockHeight(out.lines, fontSize, metrics, lineSpacing);
    out.extent = {maxWidth * fontSize, blockHeight};
    float top = box.y;
    if (style.alignV == TextAlignV::Middle) top = 0.5f * (box.y + blockHeight);
    else if (style.alignV == TextAlignV::Bottom) top = blockHeight;
    const float lineAdvance = metrics.lineHeight * lineSpacing * fontSize;
    const float pixel = fontSize / atlas.RasterEm();  // canvas units per raster pixel

    std::vector<const GlyphAtlas::Glyph*> atlasGlyphs;
    std::vector<Piece> pieces;
    for (int li = 0; li < out.lines; ++li) {
        const Line& line = lines[size_t(li)];
        const ShapedParagraph& p = paras[size_t(line.para)];
        const float lineWidth = line.width * fontSize;
        float x = 0;
        if (style.alignH == TextAlignH::Center) x = 0.5f * (box.x - lineWidth);
        else if (style.alignH == TextAlignH::Right) x = box.x - lineWidth;
        const float baseline = top - metrics.ascender * fontSize - float(li) * lineAdvance;

        // The runs on this line in logical order, then in visual order: from the highest level
        // down to the lowest odd one, every stretch at that level or above is reversed.
        pieces.clear();
        int maxLevel = 0, minOdd = std::numeric_limits<int>::max();
        for (const ShapedRun& run : p.runs) {
            if (run.end <= line.start || run.start >= line.end) continue;
            pieces.push_back({&run, run.level});
            maxLevel = std::max(maxLevel, run.level);
            if (run.level & 1) minOdd = std::min(minOdd, run.level);
        }
        for (int level = maxLevel; level >= minOdd && level > 0; --level) {
            for (size_t a = 0; a < pieces.size();) {
                if (pieces[a].level < level) {
                    ++a;
                    continue;
                }
                size_t b = a;
                while (b < pieces.size() && pieces[b].level >= level) ++b;
                std::reverse(pieces.begin() + long(a), pieces.begin() + long(b));
                a = b;
            }
        }

        for (const Piece& piece : pieces) {
            const ShapedRun& run = *piece.run;
            for (const ShapedGlyph& g : run.glyphs) {
                if (g.cluster < line.start || g.cluster >= line.end) continue;
                const GlyphAtlas::Glyph& ag = g.box ? atlas.BoxGlyph() : atlas.GetGlyph(run.font, g.glyph);
                if (g.box) out.missingGlyphs = true;
                if (ag.w > 0) {
                    GlyphQuad q;
                    q.min.x = x + g.xOffset * fontSize + ag.left * pixel;
                    q.max.y = baseline + g.yOffset * fontSize + ag.top * pixel;
                    q.max.x = q.min.x + float(ag.w) * pixel;
                    q.min.y = q.max.y - float(ag.h) * pixel;
                    q.font = g.box ? -1 : run.font;
                    q.glyph = g.box ? 0 : g.glyph;
                    q.sourceByte = p.sourceByte[size_t(g.cluster)];
                    q.line = li;
                    out.quads.push_back(q);
                    atlasGlyphs.push_back(&ag);
                }
                x += g.advance * fontSize;
            }
        }
    }

    // Uvs last: the page may have grown while this text's glyphs went in.
    const float w = float(atlas.Width()), h = float(atlas.Height());
    for (size_t i = 0; i < out.quads.size(); ++i) {
        const GlyphAtlas::Glyph& ag = *atlasGlyphs[i];
        out.quads[i].uvMin = {float(ag.x) / w, float(ag.y + ag.h) / h};
        out.quads[i].uvMax = {float(ag.x + ag.w) / w, float(ag.y) / h};
    }
    if (clip) {
        std::vector<GlyphQuad> kept;
        kept.reserve(out.quads.size());
        for (GlyphQuad q : out.quads)
            if (ClipQuad(q, box)) kept.push_back(q);
        out.quads.swap(kept);
    }
    out.atlasSizeGeneration = atlas.SizeGeneration();
    return out;
}

}  // namespace td::ui
