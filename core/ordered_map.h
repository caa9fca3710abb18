#pragma once
// An insertion-ordered map with hashed lookup: the form of a C# Dictionary.
//
// Entries enumerate in the order they were added; a replaced value keeps its
// place and a removed entry closes up. Besides its entries the map keeps the
// bookkeeping that the class library stores with a dictionary in record files:
// its change count (Version) and its bucket count (HashSize), which grows
// through the class library's prime table as entries are added and stays when
// the map is cleared. Record files written from a map carry these, so a map
// built by the same calls stores the same bytes.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

namespace core {
namespace detail {

// The bucket counts a dictionary grows through.
inline std::int32_t HashPrime(std::int32_t min) {
  static constexpr std::int32_t kPrimes[] = {
      3,       7,       11,      17,      23,      29,      37,      47,      59,      71,
      89,      107,     131,     163,     197,     239,     293,     353,     431,     521,
      631,     761,     919,     1103,    1327,    1597,    1931,    2333,    2801,    3371,
      4049,    4861,    5839,    7013,    8419,    10103,   12143,   14591,   17519,   21023,
      25229,   30293,   36353,   43627,   52361,   62851,   75431,   90523,   108631,  130363,
      156437,  187751,  225307,  270371,  324449,  389357,  467237,  560689,  672827,  807403,
      968897,  1162687, 1395263, 1674319, 2009191, 2411033, 2893249, 3471899, 4166287, 4999559,
      5999471, 7199369};
  for (std::int32_t p : kPrimes)
    if (p >= min) return p;
  const auto isPrime = [](std::int64_t n) {
    if (n % 2 == 0) return n == 2;
    for (std::int64_t d = 3; d * d <= n; d += 2)
      if (n % d == 0) return false;
    return true;
  };
  for (std::int64_t n = min | 1; n < 0x7FFFFFFF; n += 2)
    if (isPrime(n) && (n - 1) % 101 != 0) return static_cast<std::int32_t>(n);
  return min;
}

// The bucket count after a full dictionary of `size` buckets grows.
inline std::int32_t ExpandedHashSize(std::int32_t size) {
  constexpr std::int32_t kMaxPrimeArrayLength = 0x7FEFFFFD;
  const std::int64_t doubled = 2LL * size;
  if (doubled > kMaxPrimeArrayLength && kMaxPrimeArrayLength > size) return kMaxPrimeArrayLength;
  return HashPrime(static_cast<std::int32_t>(doubled));
}

// Mixed into every map's hashes, so no input can be made to collide on purpose.
inline std::uint64_t HashSeed() {
  static const std::uint64_t seed = [] {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device() ^ 0x9E3779B97F4A7C15ULL;
  }();
  return seed;
}

}  // namespace detail

template <class K, class V, class Hash = std::hash<K>>
class OrderedMap {
 public:
  using key_type = K;
  using mapped_type = V;
  using value_type = std::pair<K, V>;
  // Iterators give the entries in order; change values through them, never keys.
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  OrderedMap() = default;
  OrderedMap(std::initializer_list<value_type> entries) {
    for (const auto& [key, value] : entries) Add(key, value);
  }

  std::size_t size() const { return m_entries.size(); }
  std::size_t Count() const { return m_entries.size(); }
  bool empty() const { return m_entries.empty(); }
  bool ContainsKey(const K& key) const { return Find(key) != nullptr; }

  // Adds a new key; throws std::invalid_argument when it is present.
  void Add(const K& key, V value) {
    if (!TryAdd(key, std::move(value))) throw std::invalid_argument("OrderedMap: key already present");
  }
  // Adds a new key; false (and nothing changes) when it is present.
  bool TryAdd(const K& key, V value) {
    auto [slot, inserted] = TryEmplace(key);
    if (inserted) *slot = std::move(value);
    return inserted;
  }
  // The value of `key`, added as V{} when the key is new; true when it was.
  std::pair<V*, bool> TryEmplace(const K& key) {
    if ((m_entries.size() + 1) * 2 > m_slots.size()) Rehash(std::max<std::size_t>(16, m_slots.size() * 2));
    const std::size_t slot = Slot(key);
    if (m_slots[slot] != 0) return {&m_entries[m_slots[slot] - 1].second, false};
    Place(slot, key, V{});
    return {&m_entries.back().second, true};
  }
  // Adds or replaces; a replaced entry keeps its place.
  void Set(const K& key, V value) {
    if (V* v = Find(key)) {
      *v = std::move(value);
      ++m_version;
      return;
    }
    Insert(key, std::move(value));
  }
  bool Remove(const K& key) {
    if (m_slots.empty()) return false;
    const std::uint32_t entry = m_slots[Slot(key)];
    if (entry == 0) return false;
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(entry - 1));
    Rehash(m_slots.size());
    ++m_version;
    return true;
  }
  void Clear() {
    if (m_entries.empty()) return;
    m_entries.clear();
    m_slots.assign(m_slots.size(), 0);
    ++m_version;
  }
  // Makes room for `count` entries without moving the ones already stored.
  void reserve(std::size_t count) {
    m_entries.reserve(count);
    if (count * 2 > m_slots.size()) Rehash(std::bit_ceil(count * 2));
  }

  const V* Find(const K& key) const {
    if (m_slots.empty()) return nullptr;
    const std::uint32_t entry = m_slots[Slot(key)];
    return entry == 0 ? nullptr : &m_entries[entry - 1].second;
  }
  V* Find(const K& key) {
    return const_cast<V*>(static_cast<const OrderedMap*>(this)->Find(key));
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
    throw std::out_of_range("OrderedMap: key not found");
  }
  V& at(const K& key) {
    if (V* v = Find(key)) return *v;
    throw std::out_of_range("OrderedMap: key not found");
  }
  // Adds a default value for a missing key.
  V& operator[](const K& key) {
    if (V* v = Find(key)) return *v;
    Insert(key, V{});
    return m_entries.back().second;
  }

  iterator begin() { return m_entries.begin(); }
  iterator end() { return m_entries.end(); }
  const_iterator begin() const { return m_entries.begin(); }
  const_iterator end() const { return m_entries.end(); }

  // The class library's bookkeeping (see the top of this file).
  std::int32_t Version() const { return m_version; }
  std::int32_t HashSize() const { return m_hashSize; }
  // Restores what a record file stored; used by the record reader.
  void SetStoredState(std::int32_t version, std::int32_t hashSize) {
    m_version = version;
    m_hashSize = hashSize < 0 ? 0 : hashSize;
  }

  friend bool operator==(const OrderedMap& a, const OrderedMap& b) { return a.m_entries == b.m_entries; }

 private:
  // A key that is not present yet.
  void Insert(const K& key, V value) {
    if ((m_entries.size() + 1) * 2 > m_slots.size()) Rehash(std::max<std::size_t>(16, m_slots.size() * 2));
    Place(Slot(key), key, std::move(value));
  }
  // Adds an entry at its free slot (room made already).
  void Place(std::size_t slot, const K& key, V value) {
    if (m_hashSize == 0) m_hashSize = detail::HashPrime(0);
    else if (static_cast<std::int64_t>(m_entries.size()) >= m_hashSize)
      m_hashSize = detail::ExpandedHashSize(m_hashSize);
    m_slots[slot] = static_cast<std::uint32_t>(m_entries.size() + 1);
    m_entries.emplace_back(key, std::move(value));
    ++m_version;
  }

  // The index: open addressing, linear probing; a slot holds an entry's
  // position plus one, 0 when free. Never more than half full.
  std::size_t Home(const K& key) const {
    const std::uint64_t h = (static_cast<std::uint64_t>(Hash{}(key)) ^ m_seed) * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(h >> 32) & (m_slots.size() - 1);
  }
  // The slot of `key`, or the free slot where it would go.
  std::size_t Slot(const K& key) const {
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = Home(key);
    while (m_slots[i] != 0 && !(m_entries[m_slots[i] - 1].first == key)) i = (i + 1) & mask;
    return i;
  }
  void Rehash(std::size_t slots) {
    m_slots.assign(slots, 0);
    for (std::size_t e = 0; e < m_entries.size(); ++e) {
      std::size_t i = Home(m_entries[e].first);
      while (m_slots[i] != 0) i = (i + 1) & (slots - 1);
      m_slots[i] = static_cast<std::uint32_t>(e + 1);
    }
  }

  std::vector<value_type> m_entries;
  std::vector<std::uint32_t> m_slots;
  std::uint64_t m_seed = detail::HashSeed();
  std::int32_t m_version = 0;
  std::int32_t m_hashSize = 0;
};

}  // namespace core
