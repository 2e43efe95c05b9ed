// DataValue: what a record holds under one name. A record is filled from one JSON object of a
// configuration table, so a value is one of: nothing (null), a text, a 32-bit integer, a 32-bit
// float, a boolean, or a typed array of texts, integers, floats or booleans with one to four
// levels (jagged: every inner array has its own length).
#pragma once
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "game/data/ordered_map.h"

namespace td {

namespace detail {
template <class T, int D>
struct NestedArray {
    using type = std::vector<typename NestedArray<T, D - 1>::type>;
};
template <class T>
struct NestedArray<T, 1> {
    using type = std::vector<T>;
};
}  // namespace detail

// ArrayOf<int32_t, 2> is std::vector<std::vector<int32_t>>.
template <class T, int D>
using ArrayOf = typename detail::NestedArray<T, D>::type;

constexpr int kMaxArrayDimension = 4;

using DataValue =
    std::variant<std::monostate, std::string, int32_t, float, bool,  //
                 ArrayOf<std::string, 1>, ArrayOf<int32_t, 1>, ArrayOf<float, 1>, ArrayOf<bool, 1>,
                 ArrayOf<std::string, 2>, ArrayOf<int32_t, 2>, ArrayOf<float, 2>, ArrayOf<bool, 2>,
                 ArrayOf<std::string, 3>, ArrayOf<int32_t, 3>, ArrayOf<float, 3>, ArrayOf<bool, 3>,
                 ArrayOf<std::string, 4>, ArrayOf<int32_t, 4>, ArrayOf<float, 4>, ArrayOf<bool, 4>>;

// A record's values by name, in the order they were added.
using DataMap = OrderedMap<std::string, DataValue>;

namespace detail {
template <class T, class V>
struct IsAlternative;
template <class T, class... A>
struct IsAlternative<T, std::variant<A...>> : std::bool_constant<(std::is_same_v<T, A> || ...)> {};
}  // namespace detail

// True for the types a DataValue can hold (other than null).
template <class T>
inline constexpr bool kIsDataType =
    detail::IsAlternative<T, DataValue>::value && !std::is_same_v<T, std::monostate>;

// Texts and arrays may be null; numbers and booleans may not.
template <class T>
inline constexpr bool kIsNullableDataType =
    kIsDataType<T> && !std::is_same_v<T, int32_t> && !std::is_same_v<T, float> && !std::is_same_v<T, bool>;

}  // namespace td
