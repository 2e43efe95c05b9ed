// GlyphAtlasSource: the text engine as the UI's TextSource. It lays text out with LayoutText
// over one GlyphAtlas and hands the renderer that atlas's bitmap. The atlas's SDF spread and
// the em size its glyphs are rasterised at are given here, so the outline width in canvas
// units turns into the right distance threshold.
//
// The host makes the atlas (with the shipped fonts) and sets it once:
//     ui::TextSource::Set(std::make_shared<ui::GlyphAtlasSource<ui::GlyphAtlas>>(atlas, spread, em));
// A template, so this header builds before the text engine's own headers are in the tree.
#pragma once
#include <memory>

#include "engine/ui/text.h"

namespace td::ui {

template <class Atlas = GlyphAtlas>
class GlyphAtlasSource : public TextSource {
  public:
    GlyphAtlasSource(std::shared_ptr<Atlas> atlas, float spreadPixels, float emPixels)
        : m_atlas(std::move(atlas)), m_spread(spreadPixels), m_em(emPixels) {}

    TextLayout Layout(std::string_view utf8, const TextStyle& style, glm::vec2 box) override {
        return LayoutText(*m_atlas, utf8, style, box);
    }
    const uint8_t* AtlasPixels() const override { return m_atlas->Pixels(); }
    int AtlasWidth() const override { return m_atlas->Width(); }
    int AtlasHeight() const override { return m_atlas->Height(); }
    uint64_t AtlasGeneration() const override { return m_atlas->Generation(); }
    float SpreadPixels() const override { return m_spread; }
    float EmPixels() const override { return m_em; }
    Atlas& atlas() { return *m_atlas; }

  private:
    std::shared_ptr<Atlas> m_atlas;
    float m_spread, m_em;
};

}  // namespace td::ui
