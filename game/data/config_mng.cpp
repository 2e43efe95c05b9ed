/*
 * Turns a table's JSON text into typed records and answers lookups in the published tables. Parse
 * converts each member through AnalysisJsonData into a DataMap, lets the record initialise itself
 * from that map, and files it under its id. Parse only returns its table, while the lookups and
 * Register work on the shared m_configs. The text parsers at the end accept a text as a whole or
 * return false, and they write their output only on success.
 */
#include "game/data/config_mng.h"

#include <cctype>
#include <charconv>
#include <limits>

#include "engine/core/number_text.h"

namespace td {

std::shared_ptr<ConfigDataBase> ConfigMng::GetConfig(int enumType, int32_t id) {
    auto table = m_configs.find(ConfigTypeEnum(enumType));
    // The number is cast without a range check; one that has no table is a plain miss, like an
    // unknown id.
    if (table == m_configs.end()) return nullptr;
    const auto* record = table->second.Find(id);
    return record ? *record : nullptr;
}

const ConfigTable* ConfigMng::GetAllConfigs(ConfigTypeEnum type) {
    auto table = m_configs.find(type);
    // Points into m_configs, so the caller does not own the table and must not keep the pointer
    // once the table is replaced.
    return table == m_configs.end() ? nullptr : &table->second;
}

void ConfigMng::Register(ConfigTypeEnum type, int32_t id, std::shared_ptr<ConfigDataBase> config) {
    // The first record registered for a type creates its table.
    ConfigTable& table = m_configs[type];
    if (!table.Add(id, std::move(config)))
        throw ConfigError(std::string("表[") + ConfigTypeName(type) + "]已有 id " + std::to_string(id));
}

ConfigTable ConfigMng::Parse(const std::shared_ptr<TextAsset>& obj, const ConfigClass& configType) {
    // A missing asset becomes an empty optional, so both overloads fail with the same error.
    if (!obj) return Parse(std::optional<std::string>(), configType);
    return Parse(std::optional<std::string>(obj->text), configType);
}

ConfigTable ConfigMng::Parse(const std::optional<std::string>& obj, const ConfigClass& configType) {
    if (!obj) throw ConfigError("加载[" + configType.name + "]出错,传入的参数为Null!");
    JsonNode root = ParseJsonTree(*obj);

    // The records: an array's elements, or an object's member values (names ignored).
    std::vector<const JsonNode*> elements;
    // The collected pointers refer into root, which must stay alive and unchanged until the loop
    // below is done.
    if (root.kind == JsonNode::Kind::Array) {
        for (const JsonNode& item : root.items) elements.push_back(&item);
    } else if (root.kind == JsonNode::Kind::Object) {
        for (const auto& member : root.members) elements.push_back(&member.second);
    } else {
        throw ConfigError(std::string("the table is a ") + KindName(root.kind) + ", not an array of records");
    }

    ConfigTable result;
    result.Reserve(elements.size());
    for (size_t i = 0; i < elements.size(); ++i) {
        const JsonNode& element = *elements[i];
        // Null elements are skipped but still counted, so error numbers are positions in the
        // source: in [null, {...}, 5] the 5 is reported as record 2.
        if (element.IsNull()) continue;
        if (element.kind != JsonNode::Kind::Object)
            throw ConfigError("record " + std::to_string(i) + " is a " + KindName(element.kind) +
                              ", not an object");

        std::shared_ptr<ConfigDataBase> record = configType.create();
        auto db = std::make_shared<DataMap>();
        db->Reserve(element.members.size());
        for (const auto& [name, value] : element.members) {
            if (!db->Add(name, AnalysisJsonData(&value)))
                throw ConfigError("record " + std::to_string(i) + " has the member \"" + name + "\" twice");
        }
        record->InitData(std::move(db));
        // Read only after InitData, because a newly created record has not seen its data before
        // that. A repeated id fails the whole table instead of replacing the earlier record.
        int32_t id = record->Id();
        if (!result.Add(id, record)) throw ConfigError("duplicate id " + std::to_string(id));
    }
    return result;
}

DataValue ConfigMng::AnalysisJsonData(const JsonNode* data) {
    if (!data) return std::monostate{};
    switch (data->kind) {
        case JsonNode::Kind::Array: {
            JsonNode::Kind type = JsonNode::Kind::Null;
            // The first innermost element sets the type for the whole array: [[1, 2], [3]] gives
            // dimension 2 and Int, and so goes to AnalysisArray<int32_t>.
            int dimension = GetArrayDimension(*data, type, 0);
            switch (type) {
                case JsonNode::Kind::String:
                    return AnalysisArray<std::string>(*data, dimension, type);
                case JsonNode::Kind::Int:
                    return AnalysisArray<int32_t>(*data, dimension, type);
                case JsonNode::Kind::Float:
                    return AnalysisArray<float>(*data, dimension, type);
                case JsonNode::Kind::Bool:
                    return AnalysisArray<bool>(*data, dimension, type);
                // Reached when the first innermost element is of another kind, such as an object:
                // [{"a": 1}] becomes an empty value, not an error.
                default:
                    return std::monostate{};
            }
        }
        case JsonNode::Kind::String:
            return data->text;
        case JsonNode::Kind::Int:
            return data->integer;
        case JsonNode::Kind::Float: {
            float f = 0;
            if (!ParseFloatText(data->text, f))
                throw ConfigError("number '" + data->text + "' does not parse");
            return f;
        }
        case JsonNode::Kind::Bool:
            return data->boolean;
        // A null member ends here and stays in the record's map as an empty value under its name.
        default:
            return std::monostate{};
    }
}

int ConfigMng::GetArrayDimension(const JsonNode& data, JsonNode::Kind& type, int deep) {
    const JsonNode* current = &data;
    // Follows first elements only. For [[1, 2], [3]] with deep 0, the outer array makes it 1, the
    // inner one 2, and the walk stops at the 1.
    while (current->kind == JsonNode::Kind::Array) {
        // Must come before front(), which is undefined on an empty vector. [[], [1]] is refused
        // too, because its first element is empty.
        if (current->items.empty()) throw ConfigError("an empty array cannot be classified");
        current = &current->items.front();
        ++deep;
    }
    if (current->IsNull()) throw ConfigError("an array whose first element is null cannot be classified");
    type = current->kind;
    return deep;
}

bool ParseInt32Text(std::string_view text, int32_t& out) {
    // std::from_chars takes no leading plus, so it is removed here, but only before a digit: "+5"
    // gives 5, while "+-5" stays as it is and fails.
    if (text.size() > 1 && text[0] == '+' && std::isdigit(static_cast<unsigned char>(text[1])))
        text.remove_prefix(1);
    if (text.empty()) return false;
    int32_t v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Overflow such as "2147483648" sets ec; trailing characters, as in "12a", leave ptr short of
    // the end.
    if (ec != std::errc() || ptr != text.data() + text.size()) return false;
    out = v;
    return true;
}

bool ParseFloatText(std::string_view text, float& out) {
    if (text.size() > 1 && text[0] == '+') text.remove_prefix(1);
    // Digits only: no "inf", "nan" or hexadecimal spellings.
    size_t first = !text.empty() && text[0] == '-' ? 1 : 0;
    if (first >= text.size()) return false;
    char c = text[first];
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') return false;

    const char* end = text.data() + text.size();
    float v = 0;
    auto [ptr, ec] = FloatFromChars(text.data(), end, v, std::chars_format::general);
    // The whole text must be used up. "0x10" passes the digit test above, but parsing stops after
    // the 0 and the text is refused here.
    if (ptr != end) return false;
    if (ec == std::errc::result_out_of_range) {
        // Beyond float: go through double (gives infinity or a tiny float), and past double
        // decide by the sign of the exponent.
        double d = 0;
        auto [dptr, dec] = FloatFromChars(text.data(), end, d, std::chars_format::general);
        if (dptr != end) return false;
        // The value fits a double: "1e-50" becomes 0 when narrowed to float.
        if (dec == std::errc()) {
            v = float(d);
        } else {
            // Out of range even for double. "-1e400" has no minus after the e, so it gives
            // negative infinity; "1e-400" has one and gives 0. A text without an exponent counts
            // as too large.
            size_t e = text.find_first_of("eE");
            bool tiny = e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
            bool negative = text[0] == '-';
            float magnitude = tiny ? 0.0f : std::numeric_limits<float>::infinity();
            v = negative ? -magnitude : magnitude;
        }
    } else if (ec != std::errc()) {
        return false;
    }
    out = v;
    return true;
}

bool ParseBoolText(std::string_view text, bool& out) {
    auto equalsIgnoreCase = [&](std::string_view word) {
        if (text.size() != word.size()) return false;
        for (size_t i = 0; i < word.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
        return true;
    };
    if (equalsIgnoreCase("true")) {
        out = true;
        return true;
    }
    if (equalsIgnoreCase("false")) {
        out = false;
        return true;
    }
    // Other spellings, such as "1" or "yes", are refused and leave out unchanged.
    return false;
}

}  // namespace td
