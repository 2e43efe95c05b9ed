// JsonNode: the configuration tables' own JSON value tree, built from the reader's SAX events so
// that nothing about a number is lost: integers within 32 bits, larger integers and numbers
// written with a fraction or an exponent are three different kinds, and a fractional number
// keeps the text it was written as (floats are parsed from that text, never from a double).
// Objects keep their members in file order, duplicates included.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace td {

// A table file that cannot be read; the message says what is wrong.
class ConfigError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct JsonNode {
    enum class Kind { Null, Bool, Int, BigInt, Float, String, Array, Object };

    Kind kind = Kind::Null;
    bool boolean = false;
    int32_t integer = 0;
    double number = 0;            // the reader's own value of a fractional number or a large integer
    std::string text;             // a string's value, or the number's text as written (large and fractional)
    std::vector<JsonNode> items;  // Array
    std::vector<std::pair<std::string, JsonNode>> members;  // Object

    // Out of line: the members' pairs hold this very type, which is complete only there (some
    // standard libraries check the pair's constructors while the class is being defined).
    JsonNode();
    JsonNode(const JsonNode&);
    JsonNode(JsonNode&&) noexcept;
    JsonNode& operator=(const JsonNode&);
    JsonNode& operator=(JsonNode&&) noexcept;
    ~JsonNode();

    bool IsNull() const { return kind == Kind::Null; }
    // The value as text, the way the array conversion reads elements: a string's value, a
    // number's digits as written, "true"/"false". Null, arrays and objects have no text form.
    bool TextForm(std::string& out) const;
};

const char* KindName(JsonNode::Kind kind);

// Parses one JSON text (UTF-8, an optional byte-order mark, nothing after the value).
// Throws ConfigError on malformed text or nesting deeper than kMaxJsonDepth.
JsonNode ParseJsonTree(std::string_view text);
constexpr size_t kMaxJsonDepth = 256;

}  // namespace td
