// The configuration tables and their record classes.
//
// ConfigTypeEnum names the three tables; a table's name is also its file name under
// "ConfigJson/" and, with "Config" appended, the name of its record class. Each record is a
// DataBase filled from one JSON object of the file; the classes below only add typed read-only
// properties over its names (the keys are case-sensitive: "id", "need" and "skinIndex" are lower
// case, the shop's keys capitalised).
//
// Record classes register a factory by class name (the data module's install function does) so
// the loader can make empty records of the class a table name calls for.
// Pinyin and short names used here are explained in docs/glossary.md.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/data/data_base.h"

namespace td {

enum class ConfigTypeEnum : int { Language = 0, ShopInfo = 1, Stage = 2 };

constexpr int kConfigTypeCount = 3;
// The table names in value order: "Language", "ShopInfo", "Stage".
const std::array<const char*, kConfigTypeCount>& ConfigTypeNames();
const char* ConfigTypeName(ConfigTypeEnum type);
std::optional<ConfigTypeEnum> ConfigTypeFromName(const std::string& name);

class ConfigDataBase : public DataBase {
  public:
    int32_t Id() const { return Get<int32_t>("id"); }
    void SetId(int32_t id) { Set<int32_t>("id", id); }
};

// One text id with its translations.
class LanguageConfig : public ConfigDataBase {
  public:
    std::string Zh() const { return Get<std::string>("zh"); }
    std::string Zh_TW() const { return Get<std::string>("zh_TW"); }
    std::string En() const { return Get<std::string>("en"); }
    std::string De() const { return Get<std::string>("de"); }
    std::string Ko_KR() const { return Get<std::string>("ko_KR"); }
    std::string Tr() const { return Get<std::string>("tr"); }
    std::string Ja() const { return Get<std::string>("ja"); }
    std::string Pl() const { return Get<std::string>("pl"); }
    std::string Fr() const { return Get<std::string>("fr"); }
    std::string It() const { return Get<std::string>("it"); }
    std::string Es() const { return Get<std::string>("es"); }
    std::string Ar() const { return Get<std::string>("ar"); }
    std::string Pt() const { return Get<std::string>("pt"); }
    std::string Iw() const { return Get<std::string>("iw"); }
    std::string Ru() const { return Get<std::string>("ru"); }

    // The language keys in table order ("zh" ... "ru").
    static const std::array<const char*, 15>& LanguageKeys();
};

// One skin-shop item.
class ShopInfoConfig : public ConfigDataBase {
  public:
    int32_t Type() const { return Get<int32_t>("Type"); }
    int32_t TypeID() const { return Get<int32_t>("TypeID"); }
    int32_t IsLock() const { return Get<int32_t>("IsLock"); }
    int32_t LockType() const { return Get<int32_t>("LockType"); }
    int32_t Xin_price() const { return Get<int32_t>("Xin_price"); }
    int32_t Dia_price() const { return Get<int32_t>("Dia_price"); }
    int32_t Ad_price() const { return Get<int32_t>("Ad_price"); }
    int32_t LookAds() const { return Get<int32_t>("LookAds"); }
    float Money_price() const { return Get<float>("Money_price"); }
};

// One skin unlock stage.
class StageConfig : public ConfigDataBase {
  public:
    int32_t Need() const { return Get<int32_t>("need"); }
    int32_t SkinIndex() const { return Get<int32_t>("skinIndex"); }
};

// A record class the loader can make records of.
struct ConfigClass {
    std::string name;
    std::function<std::shared_ptr<ConfigDataBase>()> create;
};

class ConfigClassRegistry {
  public:
    static bool Register(const std::string& name, std::function<std::shared_ptr<ConfigDataBase>()> create);
    // The class registered under name, or nullptr.
    static const ConfigClass* Find(const std::string& name);
};

}  // namespace td
