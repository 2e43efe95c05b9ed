// OrderedMap: a map that remembers the order in which keys were added. The configuration
// tables and the records' name-to-value maps keep the order of the JSON files they came from,
// so iterating a table walks its records as the file lists them.
//
// Iteration is read-only (keys cannot change under the index); change values through Find or
// Set. Pointers and references returned by Find stay valid only until the next Add or Set.
#pragma once
#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

namespace td {

template <class K, class V>
class OrderedMap {
  public:
    using Entry = std::pair<K, V>;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    void Reserve(size_t n) {
        m_entries.reserve(n);
        m_index.reserve(n);
    }
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    bool Contains(const K& key) const { return m_index.count(key) != 0; }

    V* Find(const K& key) {
        auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : &m_entries[it->second].second;
    }
    const V* Find(const K& key) const {
        auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : &m_entries[it->second].second;
    }

    // Adds a new key at the end; false (and nothing changes) when the key is already there.
    bool Add(K key, V value) {
        if (Contains(key)) return false;
        m_index.emplace(key, m_entries.size());
        m_entries.emplace_back(std::move(key), std::move(value));
        return true;
    }
    // Adds the key at the end, or replaces its value where it stands.
    V& Set(K key, V value) {
        if (V* v = Find(key)) {
            *v = std::move(value);
            return *v;
        }
        m_index.emplace(key, m_entries.size());
        m_entries.emplace_back(std::move(key), std::move(value));
        return m_entries.back().second;
    }
    void Clear() {
        m_entries.clear();
        m_index.clear();
    }

    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }

  private:
    std::vector<Entry> m_entries;
    std::unordered_map<K, size_t> m_index;
};

}  // namespace td
