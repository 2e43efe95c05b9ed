// AtlasTextSource: the text engine as the UI's TextSource -- layouts from LayoutText over one
// glyph atlas of the shipped font chain, and that atlas's distance-field page for the renderer.
// The host installs it once the font asset kind and the asset roots are set up.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/text.h"
#include "engine/ui/text/glyph_atlas.h"

namespace td::ui {

class AtlasTextSource : public TextSource {
  public:
    explicit AtlasTextSource(std::unique_ptr<GlyphAtlas> atlas) : m_atlas(std::move(atlas)) {}
    TextLayout Layout(std::string_view utf8, const TextStyle& style, glm::vec2 box) override;
    const uint8_t* AtlasPixels() const override { return m_atlas->Pixels(); }
    int AtlasWidth() const override { return m_atlas->Width(); }
    int AtlasHeight() const override { return m_atlas->Height(); }
    uint64_t AtlasGeneration() const override { return m_atlas->Generation(); }
    float SpreadPixels() const override { return m_atlas->SdfSpread(); }
    float EmPixels() const override { return m_atlas->RasterEm(); }
    GlyphAtlas& atlas() { return *m_atlas; }

  private:
    std::unique_ptr<GlyphAtlas> m_atlas;
};

// Makes the shipped font chain's atlas and sets it as the UI's text source; false (logged by
// the atlas) when no font of the chain could be opened, and then no text source is set.
bool InstallGameFonts(const std::vector<std::string>& chain = DefaultFontChain());

}  // namespace td::ui
