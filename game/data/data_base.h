// DataBase: a typed name-to-value record. The configuration records are built on it; each of
// their properties reads one name with Get<T>.
//
// Get<T> wants exactly the stored type: an integer is never read as a float nor a float as an
// integer. An absent name reads as the type's default (0, 0.0, false, empty); a stored null reads
// as empty for texts and arrays. Anything else fails with DataBaseError, whose message is the
// name followed by "字段错误". A record that has not adopted a map yet fails every access with
// "DataBase尚未初始化".
//
// The map is shared, not copied: InitData adopts it, and whoever else holds it sees the changes.
#pragma once
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "game/data/data_value.h"

namespace td {

class DataBaseError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class DataBase {
  public:
    static constexpr const char* kFieldError = "字段错误";
    static constexpr const char* kNotInitialised = "DataBase尚未初始化";

    DataBase() = default;
    virtual ~DataBase() = default;

    // Adopts db as the record's map (nullptr drops it).
    void InitData(std::shared_ptr<DataMap> db) { m_db = std::move(db); }
    bool initialised() const { return m_db != nullptr; }
    const std::shared_ptr<DataMap>& data() const { return m_db; }

    bool Has(const std::string& key) const { return Map().Contains(key); }

    // T is one of the stored types (std::string, int32_t, float, bool, ArrayOf<...>), or
    // std::optional<U> of a text or array type U to tell a stored null from an empty value.
    template <class T>
    T Get(const std::string& key) const;

    // Stores value under key; an equal value already there is left untouched.
    template <class T>
    void Set(const std::string& key, T value);
    void Set(const std::string& key, const char* value) { Set(key, std::string(value)); }
    void SetNull(const std::string& key);

    // The name/value pairs in the order they were added.
    DataMap::const_iterator begin() const { return Map().begin(); }
    DataMap::const_iterator end() const { return Map().end(); }

    // Not used by the game; kept with the record as it was designed.
    bool m_isChange = false;
    std::string m_eventName;
    static std::vector<std::string>& eventNames() {
        static std::vector<std::string> names;
        return names;
    }

  private:
    const DataMap& Map() const {
        if (!m_db) throw DataBaseError(kNotInitialised);
        return *m_db;
    }
    DataMap& Map() {
        if (!m_db) throw DataBaseError(kNotInitialised);
        return *m_db;
    }
    [[noreturn]] static void FieldError(const std::string& key) { throw DataBaseError(key + kFieldError); }

    std::shared_ptr<DataMap> m_db;
};

namespace detail {
template <class T>
struct OptionalInner {
    using type = void;
};
template <class U>
struct OptionalInner<std::optional<U>> {
    using type = U;
};
}  // namespace detail

template <class T>
T DataBase::Get(const std::string& key) const {
    using Inner = typename detail::OptionalInner<T>::type;
    if constexpr (!std::is_void_v<Inner>) {
        static_assert(kIsNullableDataType<Inner>, "Get<std::optional<U>> is for text and array types");
        const DataValue* v = Map().Find(key);
        if (!v || std::holds_alternative<std::monostate>(*v)) return std::nullopt;
        if (auto* p = std::get_if<Inner>(v)) return *p;
        FieldError(key);
    } else {
        static_assert(kIsDataType<T>, "Get<T> reads one of the stored value types");
        const DataValue* v = Map().Find(key);
        if (!v) return T{};
        if (auto* p = std::get_if<T>(v)) return *p;
        if constexpr (kIsNullableDataType<T>) {
            if (std::holds_alternative<std::monostate>(*v)) return T{};
        }
        FieldError(key);
    }
}

template <class T>
void DataBase::Set(const std::string& key, T value) {
    static_assert(kIsDataType<T>, "Set<T> stores one of the stored value types");
    DataMap& map = Map();
    if (DataValue* v = map.Find(key)) {
        if (auto* p = std::get_if<T>(v); p && *p == value) return;
        *v = std::move(value);
        return;
    }
    map.Add(key, DataValue(std::move(value)));
}

inline void DataBase::SetNull(const std::string& key) {
    DataMap& map = Map();
    if (DataValue* v = map.Find(key)) {
        *v = std::monostate{};
        return;
    }
    map.Add(key, DataValue(std::monostate{}));
}

}  // namespace td
