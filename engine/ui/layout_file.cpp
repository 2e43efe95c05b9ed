/*
 * Reads the indented text of a layout file and builds a tree of template objects with UI
 * components from it. A line is split into words, matched to its object by indentation and handed
 * to the reader for its first word, which creates or finds the component and applies the options.
 * Paths to other objects are queued while lines are read and looked up after the last one, so a
 * line may point at an object further down. Bad input is collected as problems with line numbers
 * and reading goes on; the importer throws when the file cannot be read or gives no root object.
 */
#include "engine/ui/layout_file.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <nlohmann/json.hpp>

#include "engine/assets/asset_database.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/render/sprite.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace td::ui {
namespace {

struct Token {
    std::string key;    // before '=' ("" for a bare word)
    std::string value;  // after '=', or the bare word; quotes removed
};

// Splits a line into words: spaces separate, double quotes keep spaces (\" and \\ escape),
// brackets keep a list together, '#' at the start of a word begins a comment.
bool Tokenize(const std::string& line, std::vector<Token>& out, std::string& error) {
    size_t i = 0, n = line.size();
    while (i < n) {
        while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i >= n || line[i] == '#') break;
        Token t;
        std::string word;
        // quoted is the state at the current character, while anyQuote stays on for the rest of
        // the word: it keeps the '=' in "Score = 5" part of the text instead of ending a key
        // there. Quotes add no characters of their own, so "" still yields a word with an empty
        // value.
        bool quoted = false, anyQuote = false, sawEq = false;
        int depth = 0;
        while (i < n) {
            char c = line[i];
            if (quoted) {
                // A backslash takes the next character as it stands, whatever it is, so \n in
                // quotes gives the letter n and not a line break. Outside quotes a backslash is an
                // ordinary character.
                if (c == '\\' && i + 1 < n) {
                    word += line[i + 1];
                    i += 2;
                } else if (c == '"') {
                    quoted = false;
                    ++i;
                } else {
                    word += c;
                    ++i;
                }
                continue;
            }
            if (c == '"') {
                quoted = anyQuote = true;
                ++i;
                continue;
            }
            // Spaces inside brackets do not end the word, so [1, 2] stays one value. A stray
            // closing bracket makes depth negative, which still lets spaces separate.
            if (c == '[' || c == '{') ++depth;
            if (c == ']' || c == '}') --depth;
            if ((c == ' ' || c == '\t' || c == '\r') && depth <= 0) break;
            // key=value: the first '=' before any quote.
            if (c == '=' && !sawEq && !anyQuote && depth == 0 && !word.empty()) {
                t.key = word;
                word.clear();
                sawEq = true;
                ++i;
                continue;
            }
            word += c;
            ++i;
        }
        if (quoted) {
            error = "a quote is not closed";
            return false;
        }
        t.value = std::move(word);
        out.push_back(std::move(t));
    }
    return true;
}

// The whole string has to be the number: "12px" stops strtof before the end and is refused. Empty
// text needs its own check, because strtof would stop at the start, which is also the end, and
// pass as 0.
bool ParseFloat(const std::string& s, float& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return end == s.c_str() + s.size();
}

bool ParseFloats(const std::string& s, std::vector<float>& out) {
    out.clear();
    size_t start = 0;
    for (;;) {
        size_t comma = s.find(',', start);
        float v;
        if (!ParseFloat(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start), v))
            return false;
        out.push_back(v);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

// A single number stands for both axes: "80" gives (80, 80).
bool ParseVec2(const std::string& s, glm::vec2& out) {
    std::vector<float> f;
    if (!ParseFloats(s, f)) return false;
    if (f.size() == 1) f.push_back(f[0]);
    if (f.size() != 2) return false;
    out = {f[0], f[1]};
    return true;
}

// "#RGB", "#RRGGBB" or "#RRGGBBAA".
bool ParseColor(const std::string& s, glm::vec4& out) {
    if (s.size() < 2 || s[0] != '#') return false;
    std::string h = s.substr(1);
    // Short forms are widened to eight digits: "#F80" becomes FF8800, then FF8800ff, and reads as
    // (1, 0.533, 0, 1). Other lengths, such as the four digits of "#F80C", are refused below.
    if (h.size() == 3) h = {h[0], h[0], h[1], h[1], h[2], h[2]};
    if (h.size() == 6) h += "ff";
    if (h.size() != 8) return false;
    // strtol would take a sign or a leading space and stop quietly at a bad digit, so each
    // character is checked first.
    for (char c : h)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    for (int i = 0; i < 4; ++i) out[i] = float(std::strtol(h.substr(size_t(i) * 2, 2).c_str(), nullptr, 16)) / 255.f;
    return true;
}

bool ParseBool(const std::string& s, bool& out) {
    if (s == "true" || s == "on" || s == "yes") out = true;
    else if (s == "false" || s == "off" || s == "no") out = false;
    else return false;
    return true;
}

// min and max are the anchor box as fractions of the parent, y = 1 being the top; pivot is the
// element's own reference point, in fractions of its size.
struct NamedAnchor {
    const char* name;
    glm::vec2 min, max, pivot;
};
// Where a name is an edge or corner, the pivot lies on it too, so at position 0 the element sits
// flush inside the parent: "top" hangs down from the top centre. RectLine uses this pivot unless
// the line gives its own.
const NamedAnchor kAnchors[] = {
    {"center", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}},
    {"top", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}},
    {"bottom", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}},
    {"left", {0, 0.5f}, {0, 0.5f}, {0, 0.5f}},
    {"right", {1, 0.5f}, {1, 0.5f}, {1, 0.5f}},
    {"top-left", {0, 1}, {0, 1}, {0, 1}},
    {"top-right", {1, 1}, {1, 1}, {1, 1}},
    {"bottom-left", {0, 0}, {0, 0}, {0, 0}},
    {"bottom-right", {1, 0}, {1, 0}, {1, 0}},
    {"stretch", {0, 0}, {1, 1}, {0.5f, 0.5f}},
    {"top-stretch", {0, 1}, {1, 1}, {0.5f, 1}},
    {"bottom-stretch", {0, 0}, {1, 0}, {0.5f, 0}},
    {"middle-stretch", {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}},
    {"left-stretch", {0, 0}, {0, 1}, {0, 0.5f}},
    {"right-stretch", {1, 0}, {1, 1}, {1, 0.5f}},
    {"center-stretch", {0.5f, 0}, {0.5f, 1}, {0.5f, 0.5f}},
};

// A value for a declared field: JSON when it reads as JSON, a list of words for [a,b], a colour
// for #RRGGBB, else the text itself.
Json FieldValue(const std::string& v) {
    if (v.empty()) return "";
    // JSON is tried first, so 12 becomes a number and true a boolean. The tokenizer has already
    // dropped the quotes, so "12" is a number too; to give a string field the text 12, write
    // "\"12\"", which arrives here as a JSON string.
    Json j = Json::parse(v, nullptr, false);
    if (!j.is_discarded()) return j;
    glm::vec4 c;
    if (ParseColor(v, c)) return Json::array({c.r, c.g, c.b, c.a});
    if (v.front() == '[' && v.back() == ']') {
        Json a = Json::array();
        // Reached by lists of bare words, which are not JSON: [icon, 3] becomes the text icon and
        // the number 3. Items are trimmed of spaces and tried as JSON one by one; a trailing comma
        // adds an empty string.
        std::string inner = v.substr(1, v.size() - 2);
        size_t start = 0;
        while (start <= inner.size() && !inner.empty()) {
            size_t comma = inner.find(',', start);
            std::string item = inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            while (!item.empty() && item.front() == ' ') item.erase(0, 1);
            while (!item.empty() && item.back() == ' ') item.pop_back();
            Json e = Json::parse(item, nullptr, false);
            a.push_back(e.is_discarded() ? Json(item) : e);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        return a;
    }
    return v;
}

// Builds one tree from one text, so an instance serves a single Build call. The readers share the
// stack of open objects, the indent of a block being left out and the queue of path fixups; the
// fixups capture this and must run before the builder goes away.
class Builder {
  public:
    Builder(World& world, const std::string& file, std::vector<LayoutProblem>& problems)
        : m_world(world), m_file(file), m_problems(problems) {}

    // Feeds the lines in order, counting from 1, and takes a last line without a line break too.
    // Finish comes after them all, because paths are looked up in the finished tree.
    GameObject* Build(const std::string& text) {
        size_t pos = 0;
        int lineNo = 0;
        while (pos <= text.size()) {
            size_t end = text.find('\n', pos);
            std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            ++lineNo;
            Line(line, lineNo);
            if (end == std::string::npos) break;
            pos = end + 1;
        }
        Finish();
        return m_root;
    }

  private:
    struct Open {
        int indent;
        GameObject* object;
        int line;
    };

    void Problem(int line, const std::string& msg) { m_problems.push_back({line, msg}); }

    // Paths start at the root, whatever object the line with the path belongs to; "." and an empty
    // path mean the root itself. Null when there is no root or nothing at the path.
    GameObject* Resolve(const std::string& path) const {
        if (!m_root) return nullptr;
        if (path == "." || path.empty()) return m_root;
        Transform* t = m_root->transform()->Find(path);
        return t ? t->gameObject() : nullptr;
    }

    // Finds which object a line belongs to before reading it. An open object indented as far as
    // the line or further is closed, so with objects at 0, 2 and 4 a new object at 2 closes the
    // last two and becomes a child of the first. A component line must therefore stand deeper than
    // its own object; level with it, it would go to the parent.
    void Line(const std::string& raw, int lineNo) {
        size_t indent = 0;
        while (indent < raw.size() && raw[indent] == ' ') ++indent;
        if (indent < raw.size() && raw[indent] == '\t') {
            Problem(lineNo, "indent with spaces, not tabs");
            return;
        }
        std::vector<Token> tokens;
        std::string error;
        if (!Tokenize(raw, tokens, error)) {
            Problem(lineNo, error);
            return;
        }
        // Blank and comment lines stop here, before the indent is compared, so they neither close
        // an object nor end a block being left out.
        if (tokens.empty()) return;
        // Lines inside a block that was left out are left out too.
        if (m_skipIndent >= 0) {
            // After an object at indent 2 was refused, lines at 4 or 6 are dropped and the first
            // one at 2 or less is read again.
            if (int(indent) > m_skipIndent) return;
            m_skipIndent = -1;
        }
        while (!m_open.empty() && m_open.back().indent >= int(indent)) m_open.pop_back();
        const std::string& word = tokens[0].value;
        if (!tokens[0].key.empty()) {
            Problem(lineNo, "a line starts with what it adds (object, rect, image, ...), not '" + tokens[0].key + "='");
            return;
        }
        if (word == "object") {
            ObjectLine(tokens, int(indent), lineNo);
            return;
        }
        if (m_open.empty()) {
            Problem(lineNo, "'" + word + "' belongs under an object line (indented below it)");
            return;
        }
        GameObject* go = m_open.back().object;
        if (word == "rect") RectLine(go, tokens, lineNo);
        else if (word == "canvas") CanvasLine(go, tokens, lineNo);
        else if (word == "image") ImageLine(go, tokens, lineNo);
        else if (word == "text") TextLine(go, tokens, lineNo);
        else if (word == "loctext") LocTextLine(go, tokens, lineNo);
        else if (word == "button") ButtonLine(go, tokens, lineNo);
        else if (word == "toggle") ToggleLine(go, tokens, lineNo);
        else if (word == "blocker") BlockerLine(go, tokens, lineNo);
        else if (word == "component") ComponentLine(go, tokens, lineNo);
        else Problem(lineNo, "unknown component '" + word + "'");
    }

    void ObjectLine(const std::vector<Token>& t, int indent, int lineNo) {
        if (t.size() < 2 || !t[1].key.empty() || t[1].value.empty()) {
            Problem(lineNo, "an object needs a name: object NAME");
            // Drops the whole block below. Its lines would otherwise be read as belonging to the
            // object above, since the refused one is never opened.
            m_skipIndent = indent;
            return;
        }
        const std::string& name = t[1].value;
        if (name.find('/') != std::string::npos) {
            Problem(lineNo, "an object name cannot hold '/': '" + name + "'");
            m_skipIndent = indent;
            return;
        }
        GameObject* parent = m_open.empty() ? nullptr : m_open.back().object;
        if (!parent && m_root) {
            Problem(lineNo, "a layout has one root object; '" + name + "' is left out");
            m_skipIndent = indent;
            return;
        }
        // Names must be unique just among the direct children of a canvas object. The canvas line
        // has to stand above those children: the component is looked up now, and children read
        // before it are not recorded.
        if (parent && parent->GetComponent<Canvas>()) {
            auto& seen = m_childNames[parent];
            if (auto it = seen.find(name); it != seen.end()) {
                Problem(lineNo, "duplicate view name '" + name + "' (the first, on line " + std::to_string(it->second) +
                                    ", is kept; this one is left out)");
                m_skipIndent = indent;
                return;
            }
            seen[name] = lineNo;
        }
        GameObject* go = m_world.CreateTemplateObject(name, parent ? parent->transform() : nullptr);
        if (!m_root) m_root = go;
        auto* rt = go->AddComponent<RectTransform>();
        rt->Stretch();  // fills its parent until a rect line says otherwise
        // An unreadable option is reported and the object is kept. pos and scale set the transform
        // directly, with z at 0 and 1; placing by anchors is the rect line's work.
        for (size_t i = 2; i < t.size(); ++i) {
            const Token& k = t[i];
            glm::vec2 v;
            if (k.key.empty() && k.value == "inactive") go->SetActive(false);
            else if (k.key == "tag" && !k.value.empty()) go->SetTag(k.value);
            else if (k.key == "layer") {
                // atoi ignores trailing text and gives 0 for a word, so the number is turned back
                // into text and compared: "7" passes, "07", "7x" and "" do not.
                int layer = std::atoi(k.value.c_str());
                if (layer < 0 || layer > 31 || std::to_string(layer) != k.value) Problem(lineNo, "layer wants 0..31");
                else go->SetLayer(layer);
            } else if (k.key == "pos" && ParseVec2(k.value, v)) go->transform()->SetLocalPosition({v.x, v.y, 0});
            else if (k.key == "scale" && ParseVec2(k.value, v)) go->transform()->SetLocalScale({v.x, v.y, 1});
            else Problem(lineNo, "object: cannot read '" + Describe(k) + "'");
        }
        m_open.push_back({indent, go, lineNo});
    }

    static std::string Describe(const Token& t) { return t.key.empty() ? t.value : t.key + "=" + t.value; }

    // Reads the options in any order and settles what depends on more than one of them after the
    // loop: the pivot, the size of stretched axes and the offsets. A second rect line under the
    // same object starts over from the centred element for anchors, pivot, position and size.
    void RectLine(GameObject* go, const std::vector<Token>& t, int lineNo) {
        auto* rt = go->GetComponent<RectTransform>();
        // A rect line starts from a centred 100 x 100 element (an object without one fills its
        // parent).
        rt->anchorMin = rt->anchorMax = rt->pivot = glm::vec2(0.5f);
        rt->anchoredPosition = glm::vec2(0);
        rt->sizeDelta = glm::vec2(100);
        bool pivotGiven = false, sizeGiven = false;
        std::optional<glm::vec2> pivotFromAnchor;
        for (size_t i = 1; i < t.size(); ++i) {
            const Token& k = t[i];
            glm::vec2 v;
            std::vector<float> f;
            if (k.key.empty() && k.value == "ignore-safe-area") {
                rt->ignoreSafeArea = true;
                continue;
            }
            if (k.key == "anchor" || k.key.empty()) {
                const NamedAnchor* named = nullptr;
                for (auto& a : kAnchors)
                    if (k.value == a.name) named = &a;
                if (named) {
                    rt->anchorMin = named->min;
                    rt->anchorMax = named->max;
                    pivotFromAnchor = named->pivot;
                    continue;
                }
                if (k.key == "anchor" && ParseFloats(k.value, f) && (f.size() == 2 || f.size() == 4)) {
                    // Two numbers make a point, four a box whose max must not lie below its min.
                    // Numbers bring no pivot: anchor=0.5,1 alone leaves it at the centre, where
                    // the name top would move it to (0.5, 1).
                    bool inRange = true;
                    for (float x : f) inRange = inRange && x >= 0 && x <= 1;
                    glm::vec2 mn{f[0], f[1]};
                    glm::vec2 mx = f.size() == 4 ? glm::vec2(f[2], f[3]) : mn;
                    if (inRange && mx.x >= mn.x && mx.y >= mn.y) {
                        rt->anchorMin = mn;
                        rt->anchorMax = mx;
                        continue;
                    }
                }
                Problem(lineNo, "bad anchor '" + k.value +
                                    "' (a name such as center, top, bottom-left, stretch; or X,Y or MINX,MINY,MAXX,MAXY "
                                    "from 0 to 1)");
                continue;
            }
            if (k.key == "pivot" && ParseVec2(k.value, v)) {
                rt->pivot = v;
                pivotGiven = true;
            } else if (k.key == "size" && ParseVec2(k.value, v)) {
                rt->sizeDelta = v;
                sizeGiven = true;
            } else if (k.key == "pos" && ParseVec2(k.value, v)) {
                rt->anchoredPosition = v;
            } else if (k.key == "offsets" && ParseFloats(k.value, f) && f.size() == 4) {
                m_offsets[rt] = {f[0], f[1], f[2], f[3]};
            } else {
                Problem(lineNo, "rect: cannot read '" + Describe(k) + "'");
            }
        }
        // Done after the loop so that a pivot given on the line wins whether it stands before or
        // after the anchor name.
        if (pivotFromAnchor && !pivotGiven) rt->pivot = *pivotFromAnchor;
        // A stretched axis without a size fills its anchors exactly.
        if (!sizeGiven) {
            // For "top-stretch" without a size, x runs from 0 to 1 and its delta becomes 0, while
            // both y anchors are 1 and the default height of 100 stays.
            if (rt->anchorMin.x != rt->anchorMax.x) rt->sizeDelta.x = 0;
            if (rt->anchorMin.y != rt->anchorMax.y) rt->sizeDelta.y = 0;
        }
        // Applied last, when anchors and pivot are final. offsets=10,20,30,40 passes (10, 20) for
        // the lower left corner and (-30, -40) for the upper right, the signs turned because the
        // file counts inward.
        if (auto it = m_offsets.find(rt); it != m_offsets.end()) {
            // left, bottom, right, top: inward distances from the anchor box's edges.
            rt->SetOffsets({it->second[0], it->second[1]}, {-it->second[2], -it->second[3]});
            m_offsets.erase(it);
        }
    }

    void CanvasLine(GameObject* go, const std::vector<Token>& t, int lineNo) {
        auto* c = go->GetComponent<Canvas>();
        if (!c) c = go->AddComponent<Canvas>();
        for (size_t i = 1; i < t.size(); ++i) {
            const Token& k = t[i];
            glm::vec2 v;
            if (k.key == "order") {
                char* end = nullptr;
                long o = std::strtol(k.value.c_str(), &end, 10);
                if (k.value.empty() || *end) Problem(lineNo, "canvas: order wants a whole number");
                else c->sortingOrder = int(o);
            } else if (k.key.empty() && k.value == "override") {
                c->overrideSorting = true;
            } else if (k.key == "reference" && ParseVec2(k.value, v) && v.x > 0 && v.y > 0) {
                c->referenceResolution = v;
            } else {
                Problem(lineNo, "canvas: cannot read '" + Describe(k) + "'");
            }
        }
    }

    void ImageLine(GameObject* go, const std::vector<Token>& t, int lineNo) {
        auto* img = go->AddComponent<Image>();
        bool native = false;
        for (size_t i = 1; i < t.size(); ++i) {
            const Token& k = t[i];
            float f;
            glm::vec4 c;
            if (k.key == "sprite") {
                // FindQuiet rather than Find, so that a missing sprite is reported with its layout
                // line and not a second time by path. The image is kept with no sprite named.
                if (Sprites::FindQuiet(k.value)) img->sprite = k.value;
                else Problem(lineNo, "no sprite '" + k.value + "' (the image draws nothing)");
            } else if (k.key == "color" && ParseColor(k.value, c)) {
                img->color = c;
            } else if (k.key.empty() && k.value == "simple") {
                img->type = ImageType::Simple;
            } else if (k.key.empty() && k.value == "sliced") {
                img->type = ImageType::Sliced;
            } else if (k.key.empty() && k.value == "filled") {
                img->type = ImageType::Filled;
            } else if (k.key == "fill") {
                img->type = ImageType::Filled;
                if (k.value == "horizontal") img->fillMethod = FillMethod::Horizontal;
                else if (k.value == "vertical") img->fillMethod = FillMethod::Vertical;
                else if (k.value == "radial") img->fillMethod = FillMethod::Radial360;
                else Problem(lineNo, "image: fill wants horizontal, vertical or radial");
            } else if (k.key == "origin" && ParseFloat(k.value, f) && f >= 0 && f <= 3 && f == float(int(f))) {
                img->fillOrigin = int(f);
            } else if (k.key == "amount" && ParseFloat(k.value, f) && f >= 0 && f <= 1) {
                img->fillAmount = f;
            } else if (k.key.empty() && k.value == "ccw") {
                img->fillClockwise = false;
            } else if (k.key.empty() && k.value == "preserve") {
                img->preserveAspect = true;
            } else if (k.key.empty() && k.value == "native") {
                native = true;
            } else if (k.key.empty() && k.value == "noraycast") {
                img->raycastTarget = false;
            } else {
                Problem(lineNo, "image: cannot read '" + Describe(k) + "'");
            }
        }
        // Waits until the loop is over because the sprite may be named after the word native. It
        // replaces the size and a stretched anchor from an earlier rect line; a rect line further
        // down sets them anew.
        if (native) img->SetNativeSize();
    }

    // True when the word was an option and its value could be read. False covers both an unknown
    // word and a bad value and leaves the component as it was, so the caller can still use the
    // word as the text itself or report it.
    bool TextOption(Text* txt, const Token& k) {
        float f;
        glm::vec4 c;
        std::vector<std::string> parts;
        auto split = [](const std::string& s) {
            std::vector<std::string> out;
            size_t start = 0;
            for (;;) {
                size_t comma = s.find(',', start);
                out.push_back(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
                if (comma == std::string::npos) return out;
                start = comma + 1;
            }
        };
        if (k.key == "size" && ParseFloat(k.value, f) && f > 0) txt->fontSize = f;
        else if (k.key == "min" && ParseFloat(k.value, f) && f > 0) txt->minFontSize = f;
        else if (k.key == "spacing" && ParseFloat(k.value, f) && f > 0) txt->lineSpacing = f;
        else if (k.key == "color" && ParseColor(k.value, c)) txt->color = c;
        else if (k.key == "align" && k.value == "left") txt->alignH = TextAlignH::Left;
        else if (k.key == "align" && k.value == "center") txt->alignH = TextAlignH::Center;
        else if (k.key == "align" && k.value == "right") txt->alignH = TextAlignH::Right;
        else if (k.key == "valign" && k.value == "top") txt->alignV = TextAlignV::Top;
        else if (k.key == "valign" && k.value == "middle") txt->alignV = TextAlignV::Middle;
        else if (k.key == "valign" && k.value == "bottom") txt->alignV = TextAlignV::Bottom;
        else if (k.key.empty() && k.value == "bestfit") txt->bestFit = true;
        else if (k.key.empty() && k.value == "nowrap") txt->wrap = false;
        else if (k.key.empty() && k.value == "raycast") txt->raycastTarget = true;
        else if (k.key == "outline" && (parts = split(k.value)).size() == 2 && ParseColor(parts[0], c) &&
                 ParseFloat(parts[1], f) && f >= 0) {
            txt->outlineColor = c;
            txt->outlineWidth = f;
        } else if (k.key == "shadow" && (parts = split(k.value)).size() == 3 && ParseColor(parts[0], c)) {
            float x, y;
            // Both numbers are read before anything is set, so a bad one does not leave half a
            // shadow.
            if (!ParseFloat(parts[1], x) || !ParseFloat(parts[2], y)) return false;
            txt->shadowColor = c;
            txt->shadowOffset = {x, y};
        } else return false;
        return true;
    }

    Text* EnsureText(GameObject* go) {
        if (auto* t = go->GetComponent<Text>()) return t;
        return go->AddComponent<Text>();
    }

    void TextLine(GameObject* go, const std::vector<Token>& t, int lineNo) {
        Text* txt = EnsureText(go);
        size_t i = 1;
        // The first bare word is the text to show, unless it is an option word such as nowrap; i
        // then stays put and the loop sets the same option again, which changes nothing. Quotes
        // make no difference here, since the tokenizer has removed them.
        if (i < t.size() && t[i].key.empty() && !TextOption(txt, t[i])) txt->text = t[i++].value;
        for (; i < t.size(); ++i)
            if (!TextOption(txt, t[i])) Problem(lineNo, "text: cannot read '" + Describe(t[i]) + "'");
    }

    void LocTextLine(GameObject* go, const std::vector<Token>& t, int lineNo) {
        if (t.size() < 2 || !t[1].key.empty()) {
            Problem(lineNo, "loctext wants a key of the language table: loctext KEY [arg=VALUE]");
            return;
        }
        Text* txt = EnsureText(go);
        auto* lt = go->AddComponent<LocalizedText>();
        lt->key = t[1].value;
        for (size_t i = 2; i < t.size(); ++i) {
            if (t[i].key == "arg") lt->arg = t[i].value;
            else if (!TextOption(txt, t[i])) Problem(lineNo, "loctext: cannot read '" + Describe(t[i]) + "'");
        }
    }

    // Shared by buttons and toggles. False means the word was not understood and the caller
    // reports it under its own name; a missing sprite is reported here and returns true, so it is
    // not reported twice.
    bool SelectableOption(Selectable* s, const Token& k, int lineNo) {
        glm::vec4 c;
        bool b;
        if (k.key == "interactable" && ParseBool(k.value, b)) s->interactable = b;
        else if (k.key.empty() && k.value == "disabled") s->interactable = false;
        else if (k.key == "normal" && ParseColor(k.value, c)) s->normalColor = c;
        else if (k.key == "pressed" && ParseColor(k.value, c)) s->pressedColor = c;
        else if (k.key == "disabled" && ParseColor(k.value, c)) s->disabledColor = c;
        else if (k.key == "pressed-sprite" || k.key == "disabled-sprite") {
            if (!Sprites::FindQuiet(k.value)) {
                Problem(lineNo, "no sprite '" + k.value + "'");
                return true;
            }
            (k.key == "pressed-sprite" ? s->pressedSprite : s->disabledSprite) = k.value;
        } else if (k.key == "target") {
            // The target may stand further down in the file, so the lookup waits for Finish. The
            // component is held by Ref and asked for again then, and the assignment is skipped if
            // it is gone.
            Ref<Selectable> ref(s);
            std::string path = k.value;
            m_fixups.push_back({lineNo, [this, ref, path, lineNo] {
                                    GameObject* g = Resolve(path);
                                    Graphic* gr = g ? g->GetComponent<Graphic>() : nullptr;
                                    if (!gr) Problem(lineNo, "no graphic at '" + path + "' for the button's target");
                                    else if (Selectable* sel = ref.Get()) sel->targetGraphic = Ref<Graphic>(gr);
                                }});
        } else return false;
        return true;
    }

    void ButtonLine(GameObject* go, const std::vector<Token>& t, int lineNo) {
        auto* b = go->AddComponent<Button>();
        for (size_t i = 1; i < t.size(); ++i) {
            const Token& k = t[i];
            if (k.key == "click") {
                // "VERB PATH": show, hide, toggle, call:Method[:arg].
                auto space = k.value.find(' ');
                // The value needs quotes for its space: click="show Shop/Panel" gives verb show
                // and path Shop/Panel, cut at the first space so the path may hold others. Without
                // a space the whole value is the verb and the path is the root.
                std::string verb = k.value.substr(0, space);
                std::string path = space == std::string::npos ? "." : k.value.substr(space + 1);
                if (!IsUiActionVerb(verb)) {
                    Problem(lineNo, "button: unknown click action '" + verb + "' (show, hide, toggle, call:Method)");
                    continue;
                }
                // Actions and targets are two parallel lists matched by index, so an empty target
                // goes in with each verb to hold its place until paths can be looked up.
                size_t index = b->onClickActions.size();
                b->onClickActions.push_back(verb);
                b->onClickTargets.emplace_back();
                Ref<Button> ref(b);
                m_fixups.push_back({lineNo, [this, ref, path, index, lineNo] {
                                        GameObject* g = Resolve(path);
                                        Button* btn = ref.Get();
                                        if (!btn) return;
                                        if (!g) {
                                            Problem(lineNo, "button: no object at '" + path + "' for its click action");
                                            btn->onClickActions.erase(btn->onClickActions.begin() + long(index));
                                            btn->onClickTargets.erase(btn->onClickTargets.begin() + long(index));
                                            return;
                                        }
                                        btn->onClickTargets[index] = Ref<GameObject>(g);
                                    }});
            } else if (!SelectableOption(b, k, lineNo)) {
                Problem(lineNo, "button: cannot read '" + Describe(k) + "'");
            }
        }
    }

    // Bare on and off set the starting state and are taken before the shared options. graphic may
    // name any object, with or without a Graphic on it, and is looked up in Finish.
    void ToggleLine(GameObject* go, const std::vector<Token>& t, int lineNo) {
        auto* tg = go->AddComponent<Toggle>();
        for (size_t i = 1; i < t.size(); ++i) {
            const Token& k = t[i];
            if (k.key.empty() && (k.value == "on" || k.value == "off")) {
                tg->isOn = k.value == "on";
            } else if (k.key == "graphic") {
                Ref<Toggle> ref(tg);
                std::string path = k.value;
                m_fixups.push_back({lineNo, [this, ref, path, lineNo] {
                                        GameObject* g = Resolve(path);
                                        if (!g) Problem(lineNo, "toggle: no object at '" + path + "'");
                                        else if (Toggle* tog = ref.Get()) tog->graphic = Ref<GameObject>(g);
                                    }});
            } else if (!SelectableOption(tg, k, lineNo)) {
                Problem(lineNo, "toggle: cannot read '" + Describe(k) + "'");
            }
        }
    }

    void BlockerLine(GameObject* go, const std::vector<Token>& t, int lineNo) {
        if (t.size() > 1) Problem(lineNo, "blocker takes no values");
        if (!go->GetComponent<Blocker>()) go->AddComponent<Blocker>();
    }

    // Reaches a registered component type by its name and fills its declared fields through their
    // reflection entries. An unknown field or a value that fails to load is reported and the
    // remaining fields are still read.
    void ComponentLine(GameObject* go, const std::vector<Token>& t, int lineNo) {
        if (t.size() < 2 || !t[1].key.empty()) {
            Problem(lineNo, "component wants a type: component TYPE field=value ...");
            return;
        }
        const ComponentType* type = ComponentRegistry::Find(t[1].value);
        if (!type) {
            Problem(lineNo, "unknown component '" + t[1].value + "'");
            return;
        }
        Component* c = go->AttachComponent(type->create());
        for (size_t i = 2; i < t.size(); ++i) {
            const Token& k = t[i];
            if (k.key.empty() && k.value == "disabled") {
                c->SetEnabled(false);
                continue;
            }
            const FieldInfo* field = k.key.empty() ? nullptr : type->FindField(k.key);
            if (!field) {
                Problem(lineNo, type->name + " has no field '" + (k.key.empty() ? k.value : k.key) + "'");
                continue;
            }
            // One context per field tells the loader which file, object and field it is working
            // for. Fixups the loader leaves in it run later, in Finish, and may still refer to it,
            // so m_contexts then keeps it alive as long as the builder.
            auto ctx = std::make_shared<LoadContext>();
            ctx->file = m_file;
            ctx->objectPath = go->transform()->Path();
            ctx->field = k.key;
            ctx->resolvePath = [this](const std::string& p) { return Resolve(p); };
            try {
                field->load(*c, FieldValue(k.value), *ctx);
            } catch (const std::exception& e) {
                Problem(lineNo, type->name + "." + k.key + ": " + e.what());
                continue;
            }
            if (!ctx->fixups.empty()) {
                m_contexts.push_back(ctx);
                for (auto& fn : ctx->fixups) m_fixups.push_back({lineNo, fn});
            }
        }
    }

    // Runs the queued lookups in file order. A throwing one becomes a problem on the line that
    // queued it and the rest still run. A fixup must not queue another: growing the vector during
    // this loop would invalidate its iterators.
    void Finish() {
        for (auto& [line, fn] : m_fixups) {
            try {
                fn();
            } catch (const std::exception& e) {
                Problem(line, e.what());
            }
        }
        m_fixups.clear();
    }

    World& m_world;
    std::string m_file;
    std::vector<LayoutProblem>& m_problems;
    GameObject* m_root = nullptr;
    std::vector<Open> m_open;
    // Indent of the object line being left out with its block, -1 when there is none.
    int m_skipIndent = -1;
    // Per canvas object, the child names seen and the line of each first use.
    std::map<GameObject*, std::map<std::string, int>> m_childNames;
    std::map<RectTransform*, std::vector<float>> m_offsets;
    std::vector<std::pair<int, std::function<void()>>> m_fixups;
    std::vector<std::shared_ptr<LoadContext>> m_contexts;
};

// Builds into the current world and hands the root to a template asset. Problem lines do not make
// the import fail as long as a root was made.
std::shared_ptr<Asset> ImportLayout(const std::string& file, const std::string&) {
    std::string text;
    if (!AssetDatabase::ReadFile(file, text)) throw std::runtime_error("cannot be read");
    GameObject* root = BuildLayout(World::Current(), text, file);
    if (!root) throw std::runtime_error("holds no object");
    auto a = std::make_shared<TemplateAsset>();
    a->SetRoot(root);
    return a;
}

}  // namespace

// Problems are added to the caller's list if there is one, otherwise to a local one that serves
// the log alone. Returns null when no object line was accepted.
GameObject* BuildLayout(World& world, const std::string& text, const std::string& file,
                        std::vector<LayoutProblem>* problems, bool log) {
    std::vector<LayoutProblem> local;
    std::vector<LayoutProblem>& out = problems ? *problems : local;
    // Entries already in the caller's list come from before this build and are not logged again.
    size_t before = out.size();
    Builder b(world, file, out);
    GameObject* root = b.Build(text);
    if (log) {
        std::string name = file.substr(file.find_last_of('/') == std::string::npos ? 0 : file.find_last_of('/') + 1);
        for (size_t i = before; i < out.size(); ++i)
            LogError(name + ":" + std::to_string(out[i].line) + ": " + out[i].message);
    }
    return root;
}

void RegisterLayoutAssetKind() { AssetDatabase::RegisterKind("layout", {".ui"}, ImportLayout); }

}  // namespace td::ui
