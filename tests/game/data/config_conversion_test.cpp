// The JSON-to-record conversion of the configuration tables: member values, typed arrays, the
// table forms, ids, and what fails a table.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "game/data/config_mng.h"
#include "game/data/install.h"

namespace td {
namespace {

template <class T>
void Print(std::ostream& os, const T& v) {
    if constexpr (std::is_same_v<T, std::monostate>)
        os << "null";
    else if constexpr (std::is_same_v<T, std::string>)
        os << '"' << v << '"';
    else if constexpr (std::is_same_v<T, bool>)
        os << (v ? "true" : "false");
    else if constexpr (std::is_arithmetic_v<T>)
        os << v << (std::is_same_v<T, float> ? "f" : "");
    else {
        os << '[';
        bool first = true;
        for (const auto& e : v) {
            if (!first) os << ',';
            first = false;
            Print(os, static_cast<const typename T::value_type&>(e));
        }
        os << ']';
    }
}

std::string Describe(const DataValue& v) {
    std::ostringstream os;
    std::visit([&](const auto& x) { Print(os, x); }, v);
    return os.str() + " (alternative " + std::to_string(v.index()) + ")";
}

const ConfigClass& Stage() {
    InstallDataComponents();
    return *ConfigClassRegistry::Find("StageConfig");
}
const ConfigClass& Shop() {
    InstallDataComponents();
    return *ConfigClassRegistry::Find("ShopInfoConfig");
}

// The stored value of member "v" of a one-record table, or nullopt when the table fails.
std::optional<DataValue> Convert(const std::string& memberJson, std::string* error = nullptr) {
    try {
        ConfigTable t =
            ConfigMng::Parse(std::optional<std::string>("[{\"id\": 1, \"v\": " + memberJson + "}]"), Stage());
        const DataMap& map = *(*t.Find(1))->data();
        return *map.Find("v");
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

struct ConversionCase {
    const char* json;
    std::optional<DataValue> expected;  // nullopt: the table fails to load
};

TEST(ConfigConversion, MemberValues) {
    using I1 = ArrayOf<int32_t, 1>;
    using I2 = ArrayOf<int32_t, 2>;
    using I3 = ArrayOf<int32_t, 3>;
    using F1 = ArrayOf<float, 1>;
    using S1 = ArrayOf<std::string, 1>;
    using B1 = ArrayOf<bool, 1>;
    const std::optional<DataValue> fails;
    const DataValue null = std::monostate{};
    const ConversionCase cases[] = {
        // scalars
        {"\"text\"", DataValue(std::string("text"))},
        {"7", DataValue(int32_t(7))},
        {"-2147483648", DataValue(int32_t(-2147483648LL))},
        {"2147483647", DataValue(int32_t(2147483647))},
        {"2147483648", null},
        {"-2147483649", null},
        {"5000000000", null},
        {"123456789012345678901234567890", null},  // beyond 64 bits: still an integer, not a float
        {"1.5", DataValue(1.5f)},
        {"3.0", DataValue(3.0f)},
        {"1e2", DataValue(100.0f)},
        {"-2.5E-1", DataValue(-0.25f)},
        {"true", DataValue(true)},
        {"false", DataValue(false)},
        {"null", null},
        {"{\"a\": 1}", null},
        // arrays: dimension and kind from the first elements
        {"[1, 2, 3]", DataValue(I1{1, 2, 3})},
        {"[[1, 2], [3]]", DataValue(I2{{1, 2}, {3}})},
        {"[[[1]], [[2, 3], []]]", DataValue(I3{{{1}}, {{2, 3}, {}}})},
        {"[[[[4]]]]", DataValue(ArrayOf<int32_t, 4>{{{{4}}}})},
        {"[[[[[5]]]]]", null},  // five levels
        {"[1.5, 2]", DataValue(F1{1.5f, 2.0f})},
        {"[1, 2.5]", fails},
        {"[1, \"2\"]", DataValue(I1{1, 2})},
        {"[1, \"+7\"]", DataValue(I1{1, 7})},
        {"[1, \"x\"]", fails},
        {"[1, true]", fails},
        {"[1, 5000000000]", fails},
        {"[\"a\", 3]", DataValue(S1{"a", "3"})},
        {"[\"a\", 2.50, false]", DataValue(S1{"a", "2.50", "false"})},
        {"[true, \"FALSE\", \"True\"]", DataValue(B1{true, false, true})},
        {"[true, 1]", fails},
        {"[]", fails},
        {"[[], [1]]", fails},
        {"[[1], []]", DataValue(I2{{1}, {}})},
        {"[null]", fails},
        {"[1, null]", fails},
        {"[[null]]", fails},
        {"[{\"a\": 1}]", null},  // array of objects
        {"[5000000000, 1]", null},
        {"[[1], 2]", fails},  // a non-array where an inner array belongs
        {"[1, [2]]", fails},
        {"[\"a\", {\"b\": 1}]", fails},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        std::string error;
        std::optional<DataValue> got = Convert(c.json, &error);
        if (!c.expected) {
            EXPECT_FALSE(got.has_value()) << "converted to " << Describe(*got);
            continue;
        }
        ASSERT_TRUE(got.has_value()) << "failed: " << error;
        EXPECT_EQ(*got, *c.expected) << "got " << Describe(*got) << ", want " << Describe(*c.expected);
    }
}

TEST(ConfigConversion, FloatsAreParsedFromTheirText) {
    // Just above the midpoint between 1 and the next float: the double nearest to this text is the
    // midpoint itself, so going through a double would round to 1.0.
    auto v = Convert("1.00000005960464477539062501");
    ASSERT_TRUE(v);
    EXPECT_EQ(std::get<float>(*v), std::nextafter(1.0f, 2.0f));
    auto huge = Convert("1e39");
    ASSERT_TRUE(huge);
    EXPECT_TRUE(std::isinf(std::get<float>(*huge)));
}

TEST(ConfigConversion, TableForms) {
    auto ids = [](const ConfigTable& t) {
        std::vector<int32_t> out;
        for (const auto& [id, record] : t) out.push_back(id);
        return out;
    };
    EXPECT_TRUE(ConfigMng::Parse(std::optional<std::string>("[]"), Stage()).empty());
    EXPECT_EQ(ids(ConfigMng::Parse(std::optional<std::string>("[{\"id\": 3}, null, {\"id\": 1}]"), Stage())),
              (std::vector<int32_t>{3, 1}));
    // The object form takes the member values in member order and ignores the names.
    ConfigTable obj = ConfigMng::Parse(
        std::optional<std::string>("{\"z\": {\"id\": 9, \"need\": 2}, \"a\": {\"id\": 4}, \"n\": null}"),
        Stage());
    EXPECT_EQ(ids(obj), (std::vector<int32_t>{9, 4}));
    EXPECT_EQ(std::dynamic_pointer_cast<StageConfig>(*obj.Find(9))->Need(), 2);

    // Members no property reads stay in the record, in file order.
    ConfigTable t = ConfigMng::Parse(
        std::optional<std::string>("[{\"note\": \"x\", \"id\": 2, \"skinIndex\": 5}]"), Stage());
    auto stage = std::dynamic_pointer_cast<StageConfig>(*t.Find(2));
    ASSERT_TRUE(stage);
    EXPECT_EQ(stage->SkinIndex(), 5);
    EXPECT_EQ(stage->Need(), 0);  // absent reads as 0
    std::vector<std::string> names;
    for (const auto& [name, value] : *stage) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"note", "id", "skinIndex"}));
}

TEST(ConfigConversion, TablesThatFail) {
    const char* texts[] = {
        "[{\"id\": 1}, {\"id\": 1}]",      // duplicate id
        "[{\"need\": 1}, {\"need\": 2}]",  // no id: both are 0
        "[{\"id\": 1.0}]",                 // id with a fraction
        "[{\"id\": \"1\"}]",               // id as text
        "[{\"id\": 5000000000}]",          // id beyond 32 bits
        "[{\"id\": 1}, 3]",                // element that is not a record
        "[[{\"id\": 1}]]",                 // nested array of records
        "[{\"id\": 1, \"id\": 2}]",        // a member twice
        "42",                              // not a table
        "[{\"id\": 1}",                    // malformed
        "[{\"id\": 1}] x",                 // text after the table
        "",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_ANY_THROW(ConfigMng::Parse(std::optional<std::string>(text), Stage()));
    }
    // The id error is the typed read's own.
    try {
        ConfigMng::Parse(std::optional<std::string>("[{\"id\": 1.5}]"), Stage());
        ADD_FAILURE();
    } catch (const DataBaseError& e) {
        EXPECT_STREQ(e.what(), "id字段错误");
    }
}

TEST(ConfigConversion, MissingSourceNamesTheRecordClass) {
    try {
        ConfigMng::Parse(std::shared_ptr<TextAsset>(), Shop());
        ADD_FAILURE();
    } catch (const ConfigError& e) {
        EXPECT_STREQ(e.what(), "加载[ShopInfoConfig]出错,传入的参数为Null!");
    }
    auto asset = std::make_shared<TextAsset>();
    asset->text = "[{\"id\": 4}]";
    EXPECT_EQ(ConfigMng::Parse(asset, Shop()).size(), 1u);
}

TEST(ConfigConversion, MoneyPriceMustBeWrittenAsAFloat) {
    ConfigTable t = ConfigMng::Parse(
        std::optional<std::string>(
            "[{\"id\": 1, \"Money_price\": 3}, {\"id\": 2, \"Money_price\": 3.0, \"LookAds\": 2}]"),
        Shop());
    auto integer = std::dynamic_pointer_cast<ShopInfoConfig>(*t.Find(1));
    auto fractional = std::dynamic_pointer_cast<ShopInfoConfig>(*t.Find(2));
    try {
        (void)integer->Money_price();
        ADD_FAILURE() << "an integer read as a float";
    } catch (const DataBaseError& e) {
        EXPECT_STREQ(e.what(), "Money_price字段错误");
    }
    EXPECT_EQ(fractional->Money_price(), 3.0f);
    EXPECT_EQ(fractional->LookAds(), 2);
    EXPECT_THROW((void)fractional->Get<int32_t>("Money_price"), DataBaseError);
}

TEST(ConfigConversion, NestingDepthIsBounded) {
    // Deep nesting is refused by the reader instead of exhausting the stack.
    std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_THROW(ParseJsonTree(deep), ConfigError);
    std::string fine = std::string(10, '[') + "1" + std::string(10, ']');
    EXPECT_NO_THROW(ParseJsonTree(fine));
}

}  // namespace
}  // namespace td
