/*
 * Turns strings into glyph quads for the UI mesh and fills localised texts through a lookup
 * function. The text source, language, lookup and readiness test sit in one process-wide state,
 * whose revision number tells a LocalizedText when to look its key up again. Refresh writes the
 * string into the Text on the same object; Populate draws it through LayoutFor, which keeps the
 * last layout until one of its inputs changes.
 */
#include "engine/ui/text.h"

#include <unordered_set>

#include "engine/core/gameobject.h"
#include "engine/core/log.h"

namespace td::ui {
namespace {

struct TextState {
    std::shared_ptr<TextSource> source;
    std::string language = "en";
    Localization::Lookup lookup;
    std::function<bool()> readiness;
    // Starts above the 0 a LocalizedText begins with, so its first Refresh is never taken for up
    // to date.
    uint64_t revision = 1;
    std::unordered_set<std::string> reportedKeys;
};
TextState& State() {
    static TextState s;
    return s;
}

// LayoutFor relies on this to notice a changed style. A field added to Style() has to be compared
// here too, or changing it would keep the old layout.
bool SameStyle(const TextStyle& a, const TextStyle& b) {
    return a.fontSize == b.fontSize && a.alignH == b.alignH && a.alignV == b.alignV && a.wrap == b.wrap &&
           a.bestFit == b.bestFit && a.minFontSize == b.minFontSize && a.lineSpacing == b.lineSpacing;
}

}  // namespace

void TextSource::Set(std::shared_ptr<TextSource> source) { State().source = std::move(source); }
TextSource* TextSource::Get() { return State().source.get(); }

void Localization::SetLanguage(const std::string& code) {
    if (State().language == code) return;
    State().language = code;
    Touch();
}
const std::string& Localization::language() { return State().language; }
void Localization::SetLookup(Lookup lookup) {
    State().lookup = std::move(lookup);
    Touch();
}
void Localization::SetReadiness(std::function<bool()> ready) {
    State().readiness = std::move(ready);
    Touch();
}
bool Localization::ready() { return State().lookup && (!State().readiness || State().readiness()); }
uint64_t Localization::revision() { return State().revision; }
void Localization::Touch() { ++State().revision; }

std::string Localization::Format(std::string_view pattern, std::string_view arg) {
    std::string out;
    out.reserve(pattern.size() + arg.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        // Near the end compare sees fewer than three characters and cannot match. The inserted arg
        // is not scanned again, so a "{0}" inside it stays as written.
        if (pattern.compare(i, 3, "{0}") == 0) {
            out += arg;
            i += 2;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

std::optional<std::string> Localization::Find(const std::string& key, const std::string& arg) {
    auto& s = State();
    if (!s.lookup) return std::nullopt;
    auto value = s.lookup(key, s.language);
    if (!value) return std::nullopt;
    return Format(*value, arg);
}

TextStyle Text::Style() const {
    TextStyle s;
    s.fontSize = fontSize;
    s.alignH = alignH;
    s.alignV = alignV;
    s.wrap = wrap;
    s.bestFit = bestFit;
    s.minFontSize = minFontSize;
    s.lineSpacing = lineSpacing;
    return s;
}

const TextLayout* Text::LayoutFor(glm::vec2 box) {
    TextSource* src = TextSource::Get();
    if (!src) return nullptr;
    TextStyle style = Style();
    glm::ivec2 atlasSize{src->AtlasWidth(), src->AtlasHeight()};
    Cache& c = m_cache;
    // Another text can grow the shared atlas too; the size check then renews this layout although
    // its own text and box are unchanged.
    if (c.source != src || c.text != text || c.box != box || !SameStyle(c.style, style) || c.atlasSize != atlasSize) {
        c.layout = src->Layout(text, style, box);
        c.source = src;
        c.text = text;
        c.box = box;
        c.style = style;
        // Laying out may have grown the atlas; the quads carry the new coordinates.
        c.atlasSize = {src->AtlasWidth(), src->AtlasHeight()};
    }
    return &c.layout;
}

void Text::Populate(UiMesh& mesh, const Rect& local, const UiXform& xform) {
    const glm::vec4 color = DrawColor();
    if (text.empty() || color.a <= 0) return;
    const TextLayout* layout = LayoutFor(local.size());
    if (!layout || layout->quads.empty()) return;
    TextSource* src = TextSource::Get();
    // Distance 0.5 is the glyph's edge and the field falls to 0 over `spread` atlas pixels at the
    // rasterised em size; an outline of w canvas units at the used size reaches this far in.
    float edge = 0.5f;
    float used = layout->fontSize > 0 ? layout->fontSize : fontSize;
    if (outlineWidth > 0 && src->SpreadPixels() > 0 && used > 0) {
        // An outline of 3 at size 36, with an em of 48 and a spread of 8, is 3 * 48 / 36 = 4 atlas
        // pixels, so the edge moves to 0.5 - 0.5 * 4 / 8 = 0.25. The floor of 0.02 keeps it above
        // 0, where the field ends.
        float atlasPixels = outlineWidth * src->EmPixels() / used;
        edge = std::max(0.02f, 0.5f - 0.5f * atlasPixels / src->SpreadPixels());
    }
    const glm::vec2 origin = local.min;  // the layout's box starts at the rectangle's bottom-left
    if (shadowColor.a > 0 && (shadowOffset.x != 0 || shadowOffset.y != 0)) {
        // The text's alpha scales the shadow's, so both fade together: 0.5 under a text at 0.5
        // gives 0.25.
        uint32_t sc = PackColor(shadowColor * glm::vec4(1, 1, 1, color.a));
        for (const GlyphQuad& q : layout->quads)
            mesh.TextQuad(xform.Apply(origin + shadowOffset + q.min), xform.Apply(origin + shadowOffset + q.max),
                          q.uvMin, q.uvMax, sc, sc, edge);
    }
    uint32_t fill = PackColor(color);
    uint32_t outline = PackColor(outlineWidth > 0 ? outlineColor * glm::vec4(1, 1, 1, color.a) : color);
    for (const GlyphQuad& q : layout->quads)
        mesh.TextQuad(xform.Apply(origin + q.min), xform.Apply(origin + q.max), q.uvMin, q.uvMax, fill, outline, edge);
}

void LocalizedText::Refresh() {
    if (m_revision == Localization::revision() && m_key == key && m_arg == arg) return;
    Text* t = GetComponent<Text>();
    // Nothing has been recorded at this point, so later calls try again until the Text exists and
    // the table can be read.
    if (!t || !Localization::ready()) return;
    m_revision = Localization::revision();
    m_key = key;
    m_arg = arg;
    if (key.empty()) return;
    if (auto value = Localization::Find(key, arg)) {
        t->text = *value;
        return;
    }
    // The key and revision are already recorded, so the failed lookup is repeated only after one
    // of the compared values changes.
    t->text = key;
    if (State().reportedKeys.insert(key).second) LogWarning("ui: no text for key '" + key + "' in the language table");
}

}  // namespace td::ui
