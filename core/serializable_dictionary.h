#pragma once
// A dictionary that keeps its entries in insertion order and can be stored by
// a configuration as two parallel arrays (m_keys, m_values), which exist only
// while the dictionary is being stored or loaded.

#include <cstddef>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace core {

template <class K, class V>
class SerializableDictionary {
 public:
  using value_type = std::pair<K, V>;
  using const_iterator = typename std::vector<value_type>::const_iterator;
  using iterator = typename std::vector<value_type>::iterator;

  SerializableDictionary() = default;
  // A copy of any dictionary-like range of key/value pairs.
  template <class Other>
  explicit SerializableDictionary(const Other& other) {
    m_entries.reserve(std::size(other));
    for (const auto& [key, value] : other) Set(key, value);
  }

  // Replaces every entry with those of `other`.
  template <class Other>
  void CopyFrom(const Other& other) {
    if (static_cast<const void*>(&other) == static_cast<const void*>(this)) return;
    Clear();
    for (const auto& [key, value] : other) Set(key, value);
  }

  // Fills m_keys and m_values in enumeration order.
  void OnBeforeSerialize() {
    m_keys.emplace();
    m_values.emplace();
    m_keys->reserve(m_entries.size());
    m_values->reserve(m_entries.size());
    for (const auto& [key, value] : m_entries) {
      m_keys->push_back(key);
      m_values->push_back(value);
    }
  }

  // Rebuilds the entries from m_keys and m_values when both exist and have the
  // same length (a repeated key keeps its later value), then drops the arrays.
  // Otherwise nothing changes.
  void OnAfterDeserialize() {
    if (!m_keys || !m_values || m_keys->size() != m_values->size()) return;
    Clear();
    for (std::size_t i = 0; i < m_keys->size(); ++i) Set((*m_keys)[i], (*m_values)[i]);
    m_keys.reset();
    m_values.reset();
  }

  // The stored arrays, as the configuration reads and writes them.
  std::optional<std::vector<K>> m_keys;
  std::optional<std::vector<V>> m_values;

  std::size_t Count() const { return m_entries.size(); }
  std::size_t size() const { return m_entries.size(); }
  bool empty() const { return m_entries.empty(); }
  bool ContainsKey(const K& key) const { return m_index.count(key) != 0; }

  // Adds or replaces; a replaced entry keeps its place.
  void Set(const K& key, V value) {
    if (auto it = m_index.find(key); it != m_index.end()) {
      m_entries[it->second].second = std::move(value);
      return;
    }
    m_index.emplace(key, m_entries.size());
    m_entries.emplace_back(key, std::move(value));
  }
  // Adds a new key; throws std::invalid_argument when it is present.
  void Add(const K& key, V value) {
    if (ContainsKey(key)) throw std::invalid_argument("SerializableDictionary: key already present");
    Set(key, std::move(value));
  }
  bool Remove(const K& key) {
    auto it = m_index.find(key);
    if (it == m_index.end()) return false;
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(it->second));
    Reindex();
    return true;
  }
  void Clear() {
    m_entries.clear();
    m_index.clear();
  }

  const V* Find(const K& key) const {
    auto it = m_index.find(key);
    return it == m_index.end() ? nullptr : &m_entries[it->second].second;
  }
  V* Find(const K& key) {
    auto it = m_index.find(key);
    return it == m_index.end() ? nullptr : &m_entries[it->second].second;
  }
  bool TryGetValue(const K& key, V& out) const {
    if (const V* v = Find(key)) {
      out = *v;
      return true;
    }
    return false;
  }
  // Throws std::out_of_range for a missing key.
  const V& at(const K& key) const {
    if (const V* v = Find(key)) return *v;
    throw std::out_of_range("SerializableDictionary: key not found");
  }
  // Inserts a default value for a missing key.
  V& operator[](const K& key) {
    if (V* v = Find(key)) return *v;
    Set(key, V{});
    return m_entries.back().second;
  }

  const_iterator begin() const { return m_entries.begin(); }
  const_iterator end() const { return m_entries.end(); }

 private:
  void Reindex() {
    m_index.clear();
    for (std::size_t i = 0; i < m_entries.size(); ++i) m_index.emplace(m_entries[i].first, i);
  }

  std::vector<value_type> m_entries;
  std::map<K, std::size_t> m_index;
};

}  // namespace core
