#include "engine/ui/text/shaping.h"

#include <fribidi.h>

#include <algorithm>

#include "engine/ui/text/font_face.h"
#include "engine/ui/text/glyph_atlas.h"

namespace td::ui {
namespace {

// Decodes one character at `i`, advancing it. A malformed sequence (a stray continuation byte,
// a sequence cut short, an overlong form, a surrogate) gives one U+FFFD for the bytes it spans.
char32_t NextCodepoint(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c0 = byte(i);
    size_t n = c0 < 0x80 ? 1 : (c0 >> 5) == 0x6 ? 2 : (c0 >> 4) == 0xE ? 3 : (c0 >> 3) == 0x1E ? 4 : 0;
    if (n == 0) {
        ++i;
        return 0xFFFD;
    }
    char32_t cp = n == 1 ? c0 : n == 2 ? (c0 & 0x1F) : n == 3 ? (c0 & 0x0F) : (c0 & 0x07);
    size_t k = 1;
    for (; k < n && i + k < s.size() && (byte(i + k) >> 6) == 0x2; ++k) cp = (cp << 6) | (byte(i + k) & 0x3F);
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    const bool valid = k == n && cp >= kMin[n] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    i += k;
    return valid ? cp : 0xFFFD;
}

bool IsSpace(char32_t c) {
    return c == 0x20 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A && c != 0x2007) || c == 0x205F || c == 0x3000;
}

// Characters that never show but travel with their neighbours (joiners, direction marks,
// variation selectors): they take the previous character's font and are never boxes.
bool IsDefaultIgnorable(char32_t c) {
    return c == 0x00AD || c == 0x034F || c == 0x061C || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x206F) || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || (c >= 0xE0000 && c <= 0xE0FFF);
}

bool IsMark(hb_unicode_funcs_t* uf, char32_t c) {
    switch (hb_unicode_general_category(uf, c)) {
        case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
            return true;
        default:
            return false;
    }
}

// Scripts written without spaces between words, where a line may break between any two
// characters: Han, kana, Hangul, their punctuation and full-width forms.
bool IsCjk(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x2FFF) || (c >= 0x3000 && c <= 0x30FF) ||
           (c >= 0x3130 && c <= 0x318F) || (c >= 0x31F0 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Characters a line must not start with (closing marks, small kana, the long-vowel mark) and
// must not end with (opening marks).
bool NoBreakBefore(char32_t c) {
    static constexpr std::u32string_view kSet =
        U"!%),.:;?]}\u00A2\u00B0\u2019\u201D\u2030\u2032\u2033\u2103\u2026\u3001\u3002\u3005\u3009\u300B\u300D"
        U"\u300F\u3011\u3015\u3017\u3019\u301B\u309B\u309C\u309D\u309E\u30FB\u30FD\u30FE\u30FC"
        U"\u30A1\u30A3\u30A5\u30A7\u30A9\u30C3\u30E3\u30E5\u30E7\u30EE\u30F5\u30F6"
        U"\u3041\u3043\u3045\u3047\u3049\u3063\u3083\u3085\u3087\u308E\u3095\u3096"
        U"\uFF01\uFF05\uFF09\uFF0C\uFF0E\uFF1A\uFF1B\uFF1F\uFF3D\uFF5D\uFF5E";
    return kSet.find(c) != std::u32string_view::npos;
}
bool NoBreakAfter(char32_t c) {
    static constexpr std::u32string_view kSet =
        U"([{\u00A3\u00A5\u2018\u201C\u3008\u300A\u300C\u300E\u3010\u3014\u3016\u3018\u301A\uFF08\uFF3B\uFF5B";
    return kSet.find(c) != std::u32string_view::npos;
}

hb_script_t ScriptOf(hb_unicode_funcs_t* uf, char32_t c) { return hb_unicode_script(uf, c); }
bool IsNeutralScript(hb_script_t s) {
    return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN;
}

void ShapeParagraph(GlyphAtlas& atlas, ShapedParagraph& p, TextDirection direction, hb_buffer_t* buffer) {
    const int n = int(p.text.size());
    p.advance.assign(size_t(n), 0.f);
    p.breakBefore.assign(size_t(n), 0);
    p.space.assign(size_t(n), 0);
    if (n == 0) return;
    hb_unicode_funcs_t* uf = hb_unicode_funcs_get_default();

    // Direction: given, or the first strong character decides.
    std::vector<FriBidiCharType> types(p.text.size());
    std::vector<FriBidiBracketType> brackets(p.text.size());
    std::vector<FriBidiLevel> levels(size_t(n), 0);
    const auto* chars = reinterpret_cast<const FriBidiChar*>(p.text.data());
    fribidi_get_bidi_types(chars, n, types.data());
    fribidi_get_bracket_types(chars, n, types.data(), brackets.data());
    FriBidiParType dir = direction == TextDirection::LeftToRight   ? FRIBIDI_PAR_LTR
                         : direction == TextDirection::RightToLeft ? FRIBIDI_PAR_RTL
                                                                   : FRIBIDI_PAR_ON;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &dir, levels.data()) == 0)
        std::fill(levels.begin(), levels.end(), FriBidiLevel(0));
    p.rtl = FRIBIDI_IS_RTL(dir);

    // Fonts: the first of the chain that has the character; marks and invisible characters
    // stay with the character before them when its font has them, so marks attach to their
    // letters.
    std::vector<int> fonts(p.text.size());
    for (int i = 0; i < n; ++i) {
        char32_t c = p.text[size_t(i)];
        int prev = i > 0 ? fonts[size_t(i - 1)] : -1;
        bool follows = IsMark(uf, c) || IsDefaultIgnorable(c);
        if (follows && prev >= 0 && (atlas.Face(prev).Has(c) || IsDefaultIgnorable(c))) {
            fonts[size_t(i)] = prev;
            continue;
        }
        int f = atlas.FontFor(c);
        if (f < 0 && IsDefaultIgnorable(c)) f = prev >= 0 ? prev : (atlas.FontCount() > 0 ? 0 : -1);
        if (f < 0) atlas.NoteMissing(c);
        fonts[size_t(i)] = f;
    }

    // Scripts: neutral characters (spaces, digits, punctuation) take the script around them.
    std::vector<hb_script_t> scripts(size_t(n), HB_SCRIPT_COMMON);
    hb_script_t last = HB_SCRIPT_COMMON;
    for (int i = 0; i < n; ++i) {
        hb_script_t s = ScriptOf(uf, p.text[size_t(i)]);
        if (!IsNeutralScript(s)) last = s;
        scripts[size_t(i)] = last;
    }
    // Neutrals before the first letter take that letter's script.
    auto firstReal = std::find_if(scripts.begin(), scripts.end(), [](hb_script_t s) { return !IsNeutralScript(s); });
    if (firstReal != scripts.end()) std::fill(scripts.begin(), firstReal, *firstReal);

    // Runs: one level, one font, one script.
    std::vector<uint8_t> clusterStart(size_t(n), 0);
    int start = 0;
    for (int i = 1; i <= n; ++i) {
        if (i < n && levels[size_t(i)] == levels[size_t(start)] && fonts[size_t(i)] == fonts[size_t(start)] &&
            (fonts[size_t(i)] < 0 || scripts[size_t(i)] == scripts[size_t(start)]))
            continue;
        ShapedRun run;
        run.start = start;
        run.end = i;
        run.level = levels[size_t(start)];
        run.font = fonts[size_t(start)];
        if (run.font < 0) {
            // Boxes, one per character, in the run's direction.
            for (int k = start; k < i; ++k) {
                ShapedGlyph g;
                g.cluster = k;
                g.advance = atlas.BoxAdvance();
                g.box = true;
                run.glyphs.push_back(g);
            }
            if (run.level & 1) std::reverse(run.glyphs.begin(), run.glyphs.end());
        } else {
            const FontFace& face = atlas.Face(run.font);
            hb_buffer_clear_contents(buffer);
            hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(p.text.data()), n, unsigned(start),
                                i - start);
            hb_buffer_set_direction(buffer, (run.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            hb_buffer_set_script(buffer, scripts[size_t(start)]);
            hb_shape(face.hb, buffer, nullptr, 0);
            unsigned count = 0;
            const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
            const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
            run.glyphs.reserve(count);
            for (unsigned k = 0; k < count; ++k) {
                ShapedGlyph g;
                g.glyph = infos[k].codepoint;
                g.cluster = int(infos[k].cluster);
                g.advance = float(pos[k].x_advance) / face.upem;
                g.xOffset = float(pos[k].x_offset) / face.upem;
                g.yOffset = float(pos[k].y_offset) / face.upem;
                if (g.glyph == 0) {
                    // The font maps the character but has no real glyph for it.
                    g.box = true;
                    g.advance = atlas.BoxAdvance();
                }
                run.glyphs.push_back(g);
            }
        }
        for (const ShapedGlyph& g : run.glyphs) {
            p.advance[size_t(g.cluster)] += g.advance;
            clusterStart[size_t(g.cluster)] = 1;
        }
        p.runs.push_back(std::move(run));
        start = i;
    }

    // Line-break opportunities, only where a cluster starts (never inside a ligature or
    // between a letter and its marks).
    for (int i = 0; i < n; ++i) p.space[size_t(i)] = IsSpace(p.text[size_t(i)]) ? 1 : 0;
    for (int i = 1; i < n; ++i) {
        char32_t a = p.text[size_t(i - 1)], b = p.text[size_t(i)];
        bool brk = false;
        if (p.space[size_t(i - 1)] && !p.space[size_t(i)]) brk = true;
        else if ((IsCjk(a) || IsCjk(b)) && !p.space[size_t(i)] && !NoBreakBefore(b) && !NoBreakAfter(a)) brk = true;
        p.breakBefore[size_t(i)] = brk && clusterStart[size_t(i)];
    }
}

}  // namespace

std::vector<ShapedParagraph> ShapeText(GlyphAtlas& atlas, std::string_view utf8, TextDirection direction) {
    std::vector<ShapedParagraph> out;
    out.emplace_back();
    size_t i = 0;
    while (i < utf8.size()) {
        size_t at = i;
        char32_t c = NextCodepoint(utf8, i);
        if (c == '\n' || c == 0x2029) {
            out.emplace_back();
            continue;
        }
        if (c == '\r') {
            if (i < utf8.size() && utf8[i] == '\n') continue;  // the '\n' ends the paragraph
            out.emplace_back();
            continue;
        }
        if (c == '\t') c = ' ';
        else if (c < 0x20 || (c >= 0x7F && c < 0xA0)) continue;
        out.back().text.push_back(c);
        out.back().sourceByte.push_back(uint32_t(at));
    }
    hb_buffer_t* buffer = hb_buffer_create();
    for (auto& p : out) ShapeParagraph(atlas, p, direction, buffer);
    hb_buffer_destroy(buffer);
    return out;
}

}  // namespace td::ui
