// ConfigMng: the registry of the configuration tables (table -> id -> record) and the conversion
// of the table files' JSON into records.
//
// The registry is empty until the loader publishes all tables in one step (Init); lookups
// before that find nothing. It owns the records; callers get shared handles to them.
//
// Table file: a JSON array whose objects are the records (null elements are skipped; any other
// element fails the table), or an object whose member values are the records. Member values
// convert as follows: string -> text; integer within 32 bits -> int; number with a fraction or
// an exponent -> float parsed from its text; true/false -> bool; array -> typed array (below);
// object, null, larger integer -> null. An array's dimension and element kind come from
// following first elements down; only text, int, float and bool arrays of one to four levels
// give a value (deeper ones and arrays of objects or large integers are null); every innermost
// element is parsed from its text as the element kind. An empty array on the way down, a null
// on the way down or as an element, an element that does not parse and a non-array where an
// inner array belongs all fail the table. Every record needs a unique integer "id" (absent = 0).
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/assets/asset_database.h"
#include "engine/core/log.h"
#include "game/data/config_records.h"
#include "game/data/json_tree.h"

namespace td {

using ConfigTable = OrderedMap<int32_t, std::shared_ptr<ConfigDataBase>>;
using ConfigMap = std::map<ConfigTypeEnum, ConfigTable>;

template <class T>
using TypedConfigTable = OrderedMap<int32_t, std::shared_ptr<T>>;

class ConfigMng {
  public:
    ConfigMng() = delete;

    // Replaces the whole registry.
    static void Init(ConfigMap configMap) { m_configs = std::move(configMap); }
    static const ConfigMap& configs() { return m_configs; }

    // The record of that table and id as T; nullptr when the table or id is absent or the
    // record is not a T.
    template <class T>
    static std::shared_ptr<T> GetConfig(ConfigTypeEnum type, int32_t id) {
        return std::dynamic_pointer_cast<T>(GetConfig(int(type), id));
    }
    static std::shared_ptr<ConfigDataBase> GetConfig(int enumType, int32_t id);
    // The table's own map (not a copy); nullptr when the table is absent.
    static const ConfigTable* GetAllConfigs(ConfigTypeEnum type);
    // A new map of the table's records as T, in table order; stops (with an error line) at the
    // first record that is not a T and returns what it has. nullopt when the table is absent.
    template <class T>
    static std::optional<TypedConfigTable<T>> GetAllConfigsWithType(ConfigTypeEnum type);
    // Adds a record, making the table when it is absent. Throws ConfigError for an id already there.
    static void Register(ConfigTypeEnum type, int32_t id, std::shared_ptr<ConfigDataBase> config);

    // Parses a table file into id -> record of the record class. Throws ConfigError (or
    // DataBaseError for an "id" of the wrong kind); a missing source fails with
    // "加载[<class>]出错,传入的参数为Null!".
    static ConfigTable Parse(const std::optional<std::string>& obj, const ConfigClass& configType);
    static ConfigTable Parse(const std::shared_ptr<TextAsset>& obj, const ConfigClass& configType);

    // One member value to a stored value (nullptr reads as null).
    static DataValue AnalysisJsonData(const JsonNode* data);
    // An array of the given dimension whose innermost elements are parsed as T (text, int,
    // float or bool, named by type). Any dimension outside 1..4 gives null.
    template <class T>
    static DataValue AnalysisArray(const JsonNode& data, int arrayDimension, JsonNode::Kind type);
    // Follows first elements from data down, adding one to deep per array level; type gets the
    // kind of the first value that is not an array. Throws ConfigError on an empty array or a null.
    static int GetArrayDimension(const JsonNode& data, JsonNode::Kind& type, int deep);

  private:
    template <class T, int D>
    static ArrayOf<T, D> BuildArray(const JsonNode& data, JsonNode::Kind type);
    template <class T>
    static T ParseElement(const JsonNode& element, JsonNode::Kind type);

    static inline ConfigMap m_configs;
};

// Text-form parsers of the array conversion; false when the text is not a number / bool.
bool ParseInt32Text(std::string_view text, int32_t& out);
bool ParseFloatText(std::string_view text, float& out);
bool ParseBoolText(std::string_view text, bool& out);

template <class T>
std::optional<TypedConfigTable<T>> ConfigMng::GetAllConfigsWithType(ConfigTypeEnum type) {
    const ConfigTable* table = GetAllConfigs(type);
    if (!table) return std::nullopt;
    TypedConfigTable<T> out;
    out.Reserve(table->size());
    for (const auto& [id, record] : *table) {
        auto typed = std::dynamic_pointer_cast<T>(record);
        if (!typed) {
            LogError(std::string("配置转换失败: 表[") + ConfigTypeName(type) + "]的记录 " +
                     std::to_string(id) + " 不是所要的类型");
            break;
        }
        out.Add(id, std::move(typed));
    }
    return out;
}

template <class T>
T ConfigMng::ParseElement(const JsonNode& element, JsonNode::Kind type) {
    std::string text;
    if (!element.TextForm(text))
        throw ConfigError(std::string("array element is ") + KindName(element.kind) + " in an array of " +
                          KindName(type));
    T value{};
    bool ok;
    if constexpr (std::is_same_v<T, std::string>) {
        value = std::move(text);
        ok = true;
    } else if constexpr (std::is_same_v<T, int32_t>) {
        ok = ParseInt32Text(text, value);
    } else if constexpr (std::is_same_v<T, float>) {
        ok = ParseFloatText(text, value);
    } else {
        static_assert(std::is_same_v<T, bool>);
        ok = ParseBoolText(text, value);
    }
    if (!ok) throw ConfigError("array element '" + text + "' is not a " + KindName(type));
    return value;
}

template <class T, int D>
ArrayOf<T, D> ConfigMng::BuildArray(const JsonNode& data, JsonNode::Kind type) {
    if (data.kind != JsonNode::Kind::Array)
        throw ConfigError(std::string("expected an inner array, found ") + KindName(data.kind));
    ArrayOf<T, D> out;
    out.reserve(data.items.size());
    for (const JsonNode& item : data.items) {
        if constexpr (D == 1)
            out.push_back(ParseElement<T>(item, type));
        else
            out.push_back(BuildArray<T, D - 1>(item, type));
    }
    return out;
}

template <class T>
DataValue ConfigMng::AnalysisArray(const JsonNode& data, int arrayDimension, JsonNode::Kind type) {
    switch (arrayDimension) {
        case 1:
            return BuildArray<T, 1>(data, type);
        case 2:
            return BuildArray<T, 2>(data, type);
        case 3:
            return BuildArray<T, 3>(data, type);
        case 4:
            return BuildArray<T, 4>(data, type);
        default:
            return std::monostate{};
    }
}

}  // namespace td
