#pragma once
// Small helpers on sequences, arrays, strings and numbers.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core {

// A random generator: Next(min, max) is uniform in [min, max).
class Random {
 public:
  Random();  // seeded from the clock
  explicit Random(std::uint32_t seed) : m_engine(seed) {}
  virtual ~Random() = default;
  virtual int Next(int minValue, int maxValue);

 private:
  std::mt19937 m_engine;
};

// The items of a source sequence in a new random order at every enumeration
// (lazy Fisher-Yates: the source is copied when an enumeration begins).
template <class Container>
class ShuffledSequence {
 public:
  using value_type = typename Container::value_type;

  ShuffledSequence(const Container* source, std::shared_ptr<Random> rng) : m_source(source), m_rng(std::move(rng)) {}

  class iterator {
   public:
    using value_type = ShuffledSequence::value_type;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::input_iterator_tag;
    using pointer = const value_type*;
    using reference = const value_type&;
    iterator() = default;
    const value_type& operator*() const { return m_current; }
    const value_type* operator->() const { return &m_current; }
    iterator& operator++() {
      Step();
      return *this;
    }
    void operator++(int) { Step(); }
    bool operator==(const iterator& o) const { return Done() == o.Done(); }

   private:
    friend class ShuffledSequence;
    iterator(const Container& source, Random* rng) : m_buffer(source.begin(), source.end()), m_rng(rng) { Step(); }
    bool Done() const { return m_i > m_buffer.size() || !m_rng; }
    void Step() {
      if (!m_rng) return;
      const std::size_t n = m_buffer.size();
      if (m_i >= n) {
        m_i = n + 1;
        return;
      }
      const std::size_t j = static_cast<std::size_t>(m_rng->Next(static_cast<int>(m_i), static_cast<int>(n)));
      m_current = m_buffer[j];
      m_buffer[j] = m_buffer[m_i];
      ++m_i;
    }
    std::vector<value_type> m_buffer;
    Random* m_rng = nullptr;
    std::size_t m_i = 0;
    value_type m_current{};
  };

  iterator begin() const { return iterator(*m_source, m_rng.get()); }
  iterator end() const { return iterator(); }

  std::vector<value_type> ToList() const { return std::vector<value_type>(begin(), end()); }

 private:
  const Container* m_source;
  std::shared_ptr<Random> m_rng;
};

struct EnumerableExtensions {
  // The source is read at each enumeration, so it must outlive the result.
  // A null source or generator throws std::invalid_argument naming it.
  template <class Container>
  static ShuffledSequence<Container> Shuffle(const Container* source, std::shared_ptr<Random> rng) {
    if (!source) throw std::invalid_argument("source");
    if (!rng) throw std::invalid_argument("rng");
    return ShuffledSequence<Container>(source, std::move(rng));
  }
  template <class Container>
  static ShuffledSequence<Container> Shuffle(const Container* source) {
    if (!source) throw std::invalid_argument("source");
    return ShuffledSequence<Container>(source, std::make_shared<Random>());
  }
};

struct ArrayExtentions {
  template <class T>
  static std::vector<T> ToList(const std::vector<T>& array) {
    return std::vector<T>(array.begin(), array.end());
  }
};

struct DigitalsExtensions {
  // value within [a, b] or [b, a], both ends included.
  static bool Between(float value, float a, float b) { return a < b ? (a <= value && value <= b) : (b <= value && value <= a); }
};

struct StringExtensions {
  // Base64 (RFC 4648, padded) of the text's UTF-8 bytes.
  static std::string Base64Encode(std::string_view text);
};

struct StringExtension {
  // The text's characters (code points) in reverse order.
  static std::string ReverseString(std::string_view text);
};

}  // namespace core
