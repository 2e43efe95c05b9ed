/*
 * Turns a font chain into one glyph atlas and installs it as the UI's text source; an atlas
 * without fonts leaves the current source in place.
 */
#include "engine/ui/atlas_text_source.h"

#include "engine/ui/text/text_layout.h"

namespace td::ui {

TextLayout AtlasTextSource::Layout(std::string_view utf8, const TextStyle& style, glm::vec2 box) {
    return LayoutText(*m_atlas, utf8, style, box);
}

bool InstallGameFonts(const std::vector<std::string>& chain) {
    auto atlas = GlyphAtlas::FromAssets(chain);
    if (!atlas || atlas->FontCount() == 0) return false;
    TextSource::Set(std::make_shared<AtlasTextSource>(std::move(atlas)));
    return true;
}

}  // namespace td::ui
