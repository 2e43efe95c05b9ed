/*
 * Turns JSON text into a JsonNode tree through the library's event parser. ParseJsonTree checks
 * the text, then TreeBuilder receives one call per value, key or bracket and assembles nodes on a
 * stack of open containers. A callback that returns false stops the parse, and ParseJsonTree turns
 * the builder's flags into a ConfigError. Numbers keep a text form beside their value, which
 * TextForm later hands out for parsing as another type.
 */
#include "game/data/json_tree.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/text_limits.h"

namespace td {

JsonNode::JsonNode() = default;
JsonNode::JsonNode(const JsonNode&) = default;
JsonNode::JsonNode(JsonNode&&) noexcept = default;
JsonNode& JsonNode::operator=(const JsonNode&) = default;
JsonNode& JsonNode::operator=(JsonNode&&) noexcept = default;
JsonNode::~JsonNode() = default;

namespace {

using SaxJson = nlohmann::json;

// Builds the tree bottom-up: open containers wait on a stack and join their parent when closed.
class TreeBuilder : public nlohmann::json_sax<SaxJson> {
  public:
    JsonNode root;
    bool haveRoot = false;
    bool tooDeep = false;
    std::string error;

    bool null() override { return Value(JsonNode{}); }
    bool boolean(bool v) override {
        JsonNode n;
        n.kind = JsonNode::Kind::Bool;
        n.boolean = v;
        return Value(std::move(n));
    }
    // The parser sends negative integers here and the others to number_unsigned. -2147483648 still
    // becomes Int; -2147483649 becomes BigInt, whose integer field is not set.
    bool number_integer(number_integer_t v) override {
        JsonNode n;
        if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
            n.kind = JsonNode::Kind::Int;
            n.integer = int32_t(v);
        } else {
            n.kind = JsonNode::Kind::BigInt;
        }
        n.number = double(v);
        n.text = std::to_string(v);
        return Value(std::move(n));
    }
    bool number_unsigned(number_unsigned_t v) override {
        JsonNode n;
        // Only the upper bound needs a test, as v cannot be negative: 2147483647 is Int,
        // 2147483648 is BigInt.
        if (v <= uint64_t(std::numeric_limits<int32_t>::max())) {
            n.kind = JsonNode::Kind::Int;
            n.integer = int32_t(v);
        } else {
            n.kind = JsonNode::Kind::BigInt;
        }
        n.number = double(v);
        n.text = std::to_string(v);
        return Value(std::move(n));
    }
    bool number_float(number_float_t v, const string_t& s) override {
        JsonNode n;
        // The reader hands integers too long for 64 bits over as floats; without a fraction
        // or an exponent they are still integers, just large ones.
        bool fractional = s.find_first_of(".eE") != std::string::npos;
        // So 1e3 is Float although its value is whole, while the twenty digits
        // 99999999999999999999 are BigInt.
        n.kind = fractional ? JsonNode::Kind::Float : JsonNode::Kind::BigInt;
        n.number = v;
        // Keeps the number as spelled in the source, so 1.50 stays "1.50" and is not reformatted
        // from the double.
        n.text = s;
        return Value(std::move(n));
    }
    bool string(string_t& v) override {
        JsonNode n;
        n.kind = JsonNode::Kind::String;
        n.text = std::move(v);
        return Value(std::move(n));
    }
    bool binary(binary_t&) override { return false; }  // not produced by JSON text

    bool start_object(std::size_t) override { return Open(JsonNode::Kind::Object); }
    bool key(string_t& k) override {
        m_keys.push_back(std::move(k));
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(JsonNode::Kind::Array); }
    bool end_array() override { return Close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        error = ex.what();
        return false;
    }

  private:
    bool Open(JsonNode::Kind kind) {
        // Tested before the push, so kMaxJsonDepth containers may be open at once and the next one
        // is refused. The flag tells this stop apart from a syntax error.
        if (m_open.size() >= kMaxJsonDepth) {
            tooDeep = true;
            return false;
        }
        JsonNode n;
        n.kind = kind;
        m_open.push_back(std::move(n));
        return true;
    }
    bool Close() {
        // The node must leave the stack before Value runs, since Value attaches to the top of the
        // stack, which then is the parent.
        JsonNode n = std::move(m_open.back());
        m_open.pop_back();
        return Value(std::move(n));
    }
    bool Value(JsonNode n) {
        // With nothing open, the value is the whole document: a lone scalar or the outermost
        // container just closed.
        if (m_open.empty()) {
            root = std::move(n);
            haveRoot = true;
            return true;
        }
        JsonNode& parent = m_open.back();
        if (parent.kind == JsonNode::Kind::Array) {
            parent.items.push_back(std::move(n));
        } else {
            // The newest key belongs to this value. In {"a":{"b":1}} the keys wait as a, b; 1
            // takes b, then the closed inner object takes a. A repeated key adds a second member,
            // as no search is made.
            parent.members.emplace_back(std::move(m_keys.back()), std::move(n));
            m_keys.pop_back();
        }
        return true;
    }

    std::vector<JsonNode> m_open;
    // Keys whose values are not finished yet, innermost last.
    std::vector<std::string> m_keys;
};

}  // namespace

bool JsonNode::TextForm(std::string& out) const {
    switch (kind) {
        case Kind::Bool:
            out = boolean ? "true" : "false";
            return true;
        case Kind::Int:
            out = std::to_string(integer);
            return true;
        case Kind::BigInt:
        case Kind::Float:
        case Kind::String:
            out = text;
            return true;
        // Null, arrays and objects have no text form; out is left as it was.
        default:
            return false;
    }
}

const char* KindName(JsonNode::Kind kind) {
    switch (kind) {
        case JsonNode::Kind::Null:
            return "null";
        case JsonNode::Kind::Bool:
            return "boolean";
        case JsonNode::Kind::Int:
            return "integer";
        case JsonNode::Kind::BigInt:
            return "integer outside 32 bits";
        case JsonNode::Kind::Float:
            return "fractional number";
        case JsonNode::Kind::String:
            return "string";
        case JsonNode::Kind::Array:
            return "array";
        case JsonNode::Kind::Object:
            return "object";
    }
    return "?";
}

JsonNode ParseJsonTree(std::string_view text) {
    // The reader takes a NUL byte for the end of the text and would load what stands before it
    // as the whole table; raw NULs are never valid JSON, so the table is malformed.
    if (std::string problem = CheckJsonText(text, std::numeric_limits<size_t>::max()); !problem.empty())
        throw ConfigError("malformed JSON: " + problem);
    TreeBuilder builder;
    bool ok = SaxJson::sax_parse(text.begin(), text.end(), &builder);
    // Must come before the general failure test: a depth stop leaves error empty and would be
    // reported as "no value".
    if (builder.tooDeep)
        throw ConfigError("JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    // ok is also false when text follows a complete value, even though a root was already stored.
    if (!ok || !builder.haveRoot)
        throw ConfigError("malformed JSON: " +
                          (builder.error.empty() ? std::string("no value") : builder.error));
    return std::move(builder.root);
}

}  // namespace td
