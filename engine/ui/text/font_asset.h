// Font assets: a TrueType or OpenType file ("Fonts/DejaVuSans-Bold" is Fonts/DejaVuSans-Bold.ttf)
// held as its bytes, which the glyph atlas hands to FreeType and HarfBuzz. The import checks that
// FreeType can open the file, so a broken font is logged once with its file name at load time
// and reads as missing, and the text engine falls back to the next font of its chain.
#pragma once
#include <memory>
#include <string>

#include "engine/assets/asset_database.h"

namespace td::ui {

class FontAsset : public td::Asset {
public:
    const char* Kind() const override { return "font"; }
    std::shared_ptr<const std::string> bytes;  // the whole file; shared with every atlas using it
    std::string familyName;                     // as the font names itself ("DejaVu Sans")
};

// Registers the "font" kind (.ttf, .otf) with the asset database. Called once at start-up by
// the host and by the tests that load fonts; calling it again is harmless.
void InstallFontAssets();

}  // namespace td::ui
