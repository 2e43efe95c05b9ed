// The typed record: exact-type reads, defaults, nulls, the error texts and the shared map.
#include "game/data/data_base.h"

#include <gtest/gtest.h>

namespace td {
namespace {

// Turns the outcome of a call into text that can be compared. Only DataBaseError is caught, so an
// exception of another type escapes and fails the test.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const DataBaseError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(DataBase, TypedReads) {
    DataBase db;
    auto map = std::make_shared<DataMap>();
    map->Add("i", int32_t(4));
    map->Add("f", 1.5f);
    map->Add("s", std::string("hi"));
    map->Add("n", std::monostate{});
    map->Add("a", ArrayOf<int32_t, 1>{1, 2});
    db.InitData(map);

    EXPECT_EQ(db.Get<int32_t>("i"), 4);
    EXPECT_EQ(db.Get<float>("f"), 1.5f);
    EXPECT_EQ(db.Get<std::string>("s"), "hi");
    EXPECT_EQ((db.Get<ArrayOf<int32_t, 1>>("a")), (ArrayOf<int32_t, 1>{1, 2}));
    // Absent names read as defaults, a null as an empty text or array.
    EXPECT_EQ(db.Get<int32_t>("absent"), 0);
    EXPECT_EQ(db.Get<float>("absent"), 0.0f);
    EXPECT_FALSE(db.Get<bool>("absent"));
    EXPECT_EQ(db.Get<std::string>("n"), "");
    EXPECT_EQ(db.Get<std::optional<std::string>>("n"), std::nullopt);
    EXPECT_EQ(db.Get<std::optional<std::string>>("s"), "hi");
    EXPECT_TRUE((db.Get<ArrayOf<float, 1>>("n").empty()));

    // The stored type must match exactly.
    EXPECT_EQ(ErrorOf([&] { (void)db.Get<int32_t>("f"); }), "f字段错误");
    // Numbers are not converted on reading, not even from integer to float, where 4 would fit
    // exactly.
    EXPECT_EQ(ErrorOf([&] { (void)db.Get<float>("i"); }), "i字段错误");
    // A null is not the same as an absent name here: the absent name gave 0 above, while a stored
    // null has no integer form and throws.
    EXPECT_EQ(ErrorOf([&] { (void)db.Get<int32_t>("n"); }), "n字段错误");
    EXPECT_EQ(ErrorOf([&] { (void)db.Get<std::string>("i"); }), "i字段错误");
    EXPECT_EQ(ErrorOf([&] { (void)db.Get<ArrayOf<float, 1>>("a"); }), "a字段错误");
    // The number of dimensions is part of the type, so a flat array cannot be read as a nested
    // one.
    EXPECT_EQ(ErrorOf([&] { (void)db.Get<ArrayOf<int32_t, 2>>("a"); }), "a字段错误");
}

TEST(DataBase, SetSharesTheAdoptedMap) {
    auto map = std::make_shared<DataMap>();
    DataBase a, b;
    a.InitData(map);
    b.InitData(map);
    a.Set<int32_t>("x", 3);
    // The literal is stored as a std::string, which is how it is read back through the other
    // record.
    a.Set("t", "word");
    EXPECT_EQ(b.Get<int32_t>("x"), 3);
    EXPECT_EQ(b.Get<std::string>("t"), "word");
    a.Set<float>("x", 2.0f);  // a new kind replaces the old value
    EXPECT_EQ(b.Get<float>("x"), 2.0f);
    a.SetNull("t");
    // SetNull keeps the name and clears only the value, so Has still answers true.
    EXPECT_TRUE(b.Has("t"));
    EXPECT_EQ(b.Get<std::optional<std::string>>("t"), std::nullopt);

    std::vector<std::string> names;
    for (const auto& [name, value] : b) names.push_back(name);
    // Names keep the order in which they were first added: replacing x and clearing t moved
    // neither.
    EXPECT_EQ(names, (std::vector<std::string>{"x", "t"}));
}

TEST(DataBase, WithoutAMapEveryAccessFails) {
    DataBase db;
    const std::string expected = "DataBase尚未初始化";
    // Even starting an iteration throws, so a loop over a record with no map fails instead of
    // looking empty.
    EXPECT_EQ(ErrorOf([&] { (void)db.begin(); }), expected);
    EXPECT_EQ(ErrorOf([&] { (void)db.Has("x"); }), expected);
    EXPECT_EQ(ErrorOf([&] { (void)db.Get<int32_t>("x"); }), expected);
    EXPECT_EQ(ErrorOf([&] { db.Set<int32_t>("x", 1); }), expected);
}

}  // namespace
}  // namespace td
