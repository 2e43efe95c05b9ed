// Text and LocalizedText: UI text drawn from the text engine's glyph quads with a signed
// distance shader (sharp at every size; outline and drop shadow come from the same atlas).
//
// The text engine is reached through a TextSource, which the host sets once the fonts are
// loaded; without one a Text keeps its value (the state dump shows it) and draws nothing. A
// Text lays itself out again only when its value, style, box or the atlas's size changes.
//
// LocalizedText fills the Text on its object from the language table: the value of `key` in
// the current language, with "{0}" replaced by `arg` ("Level {0}" with arg 12 reads
// "Level 12"; the Chinese form puts the number inside). A key the table does not have shows
// the key itself, logged once.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/ui/graphic.h"
#include "engine/ui/text/text_layout.h"

namespace td::ui {

// Where text gets its glyphs: the text engine (or a test's stand-in).
class TextSource {
  public:
    virtual ~TextSource() = default;
    virtual TextLayout Layout(std::string_view utf8, const TextStyle& style, glm::vec2 box) = 0;
    // The SDF atlas, R8, bottom row first.
    virtual const uint8_t* AtlasPixels() const = 0;
    virtual int AtlasWidth() const = 0;
    virtual int AtlasHeight() const = 0;
    virtual uint64_t AtlasGeneration() const = 0;
    // Distance field reach in atlas pixels, and the em size glyphs were rasterised at: together
    // they turn an outline width in canvas units into a distance threshold.
    virtual float SpreadPixels() const = 0;
    virtual float EmPixels() const = 0;

    static void Set(std::shared_ptr<TextSource> source);
    static TextSource* Get();
};

// The language the UI shows and the table it reads. The game plugs its language table in.
class Localization {
  public:
    using Lookup = std::function<std::optional<std::string>(const std::string& key, const std::string& language)>;
    static void SetLanguage(const std::string& code);
    static const std::string& language();
    static void SetLookup(Lookup lookup);
    // Whether the table can be read yet (the game's loads it after start-up).
    static void SetReadiness(std::function<bool()> ready);
    // A table is plugged in and readable (until then localised texts keep what they show, and
    // log nothing).
    static bool ready();
    // Bumped whenever the language or the table changes; localised texts refresh then.
    static uint64_t revision();
    static void Touch();
    // The text for key in the current language, "{0}" replaced by arg; nullopt when unknown.
    static std::optional<std::string> Find(const std::string& key, const std::string& arg = "");
    static std::string Format(std::string_view pattern, std::string_view arg);
};

class Text : public Graphic {
    TD_COMPONENT(Text, Graphic)
  public:
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("text", &Text::text)("fontSize", &Text::fontSize)("alignH", &Text::alignH)("alignV", &Text::alignV)(
            "wrap", &Text::wrap)("bestFit", &Text::bestFit)("minFontSize", &Text::minFontSize)(
            "lineSpacing", &Text::lineSpacing)("outlineColor", &Text::outlineColor)(
            "outlineWidth", &Text::outlineWidth)("shadowColor", &Text::shadowColor)(
            "shadowOffset", &Text::shadowOffset);
    }
    Text() { raycastTarget = false; }

    std::string text;
    float fontSize = 36;
    TextAlignH alignH = TextAlignH::Center;
    TextAlignV alignV = TextAlignV::Middle;
    bool wrap = true;
    bool bestFit = false;
    float minFontSize = 10;
    float lineSpacing = 1;
    glm::vec4 outlineColor{0, 0, 0, 1};
    float outlineWidth = 0;  // canvas units; 0 = none
    glm::vec4 shadowColor{0, 0, 0, 0.5f};
    glm::vec2 shadowOffset{0};  // canvas units; (0, 0) = no shadow

    TextStyle Style() const;
    // The layout for the box (cached); nullptr without a text source.
    const TextLayout* LayoutFor(glm::vec2 box);

    void Populate(UiMesh& mesh, const Rect& local, const UiXform& xform) override;

  private:
    struct Cache {
        std::string text;
        TextStyle style;
        glm::vec2 box{-1};
        glm::ivec2 atlasSize{0};
        const TextSource* source = nullptr;
        TextLayout layout;
    } m_cache;
};

class LocalizedText : public Component {
    TD_COMPONENT(LocalizedText, Component)
  public:
    template <class L>
    static void DeclareFields(L& f) {
        Super::DeclareFields(f);
        f("key", &LocalizedText::key)("arg", &LocalizedText::arg);
    }
    std::string key;
    std::string arg;

    void SetKey(const std::string& k, const std::string& a = "") {
        key = k;
        arg = a;
        Refresh();
    }
    // Writes the Text when the key, the argument, the language or the table changed.
    void Refresh();
    void OnEnable() override { Refresh(); }

  private:
    std::string m_key, m_arg;
    uint64_t m_revision = 0;
};

}  // namespace td::ui
