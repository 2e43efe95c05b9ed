/*
 * Links table numbers, table names and record factories. A table's enum value is its index in the
 * name array, so lookups in both directions depend on that one order. Factories sit in a separate
 * list, searched by class name.
 */
#include "game/data/config_records.h"

#include <vector>

namespace td {

const std::array<const char*, kConfigTypeCount>& ConfigTypeNames() {
    // Must follow the enum's value order: Stage is 2, so "Stage" stands at index 2.
    static const std::array<const char*, kConfigTypeCount> names{"Language", "ShopInfo", "Stage"};
    return names;
}

const char* ConfigTypeName(ConfigTypeEnum type) {
    int i = int(type);
    return i >= 0 && i < kConfigTypeCount ? ConfigTypeNames()[size_t(i)] : "";
}

std::optional<ConfigTypeEnum> ConfigTypeFromName(const std::string& name) {
    for (int i = 0; i < kConfigTypeCount; ++i)
        if (name == ConfigTypeNames()[size_t(i)]) return ConfigTypeEnum(i);
    return std::nullopt;
}

const std::array<const char*, 15>& LanguageConfig::LanguageKeys() {
    static const std::array<const char*, 15> keys{"zh", "zh_TW", "en", "de", "ko_KR", "tr", "ja", "pl",
                                                  "fr", "it",    "es", "ar", "pt",    "iw", "ru"};
    return keys;
}

namespace {
std::vector<ConfigClass>& Classes() {
    static std::vector<ConfigClass> classes;
    return classes;
}
}  // namespace

bool ConfigClassRegistry::Register(const std::string& name,
                                   std::function<std::shared_ptr<ConfigDataBase>()> create) {
    for (auto& c : Classes())
        if (c.name == name) {
            // A repeated name swaps the factory in place, so the list keeps one entry per name.
            c.create = std::move(create);
            return true;
        }
    Classes().push_back({name, std::move(create)});
    return true;
}

const ConfigClass* ConfigClassRegistry::Find(const std::string& name) {
    // The pointer goes into the vector, so registering a new name later may invalidate it.
    for (auto& c : Classes())
        if (c.name == name) return &c;
    return nullptr;
}

}  // namespace td
