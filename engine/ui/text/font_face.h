// One font of the glyph atlas's chain as the text engine uses it: the FreeType face that
// rasterises its glyphs and the HarfBuzz font that shapes text with it, over the same bytes.
// Internal to engine/ui/text.
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <memory>
#include <string>

namespace td::ui {

struct FontFace {
    std::string name;
    std::shared_ptr<const std::string> bytes;  // kept alive for FreeType and HarfBuzz
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;  // scaled to font units: positions divide by upem to give ems
    float upem = 1000;
    // Line metrics in ems: ascender above the baseline, descender below it (negative).
    float ascender = 0.8f;
    float descender = -0.2f;
    float lineHeight = 1.0f;  // baseline to baseline

    bool Has(char32_t codepoint) const { return FT_Get_Char_Index(ft, codepoint) != 0; }
};

}  // namespace td::ui
