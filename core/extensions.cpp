/*
 * Draws random integers from a half-open range, encodes bytes as Base64 and reverses UTF-8 text.
 * The two string helpers build a new string from the view they get and keep no state, while
 * Random's draws advance the generator it owns.
 */
#include "core/extensions.h"

#include <chrono>

namespace core {

Random::Random()
    : m_engine(static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count())) {}

int Random::Next(int minValue, int maxValue) {
  if (minValue > maxValue) throw std::out_of_range("minValue");
  if (minValue == maxValue) return minValue;
  // The distribution includes both its ends, hence the minus one. Next(3, 3) has already returned
  // 3, since its range would be invalid here.
  std::uniform_int_distribution<int> d(minValue, maxValue - 1);
  return d(m_engine);
}

std::string StringExtensions::Base64Encode(std::string_view text) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((text.size() + 2) / 3 * 4);
  std::size_t i = 0;
  const auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(text[k])); };
  for (; i + 3 <= text.size(); i += 3) {
    const std::uint32_t v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += kAlphabet[v >> 6 & 63];
    out += kAlphabet[v & 63];
  }
  if (const std::size_t rest = text.size() - i; rest > 0) {
    // One or two bytes are left. "Hi" gives v = 0x486900, so the sextets 18, 6 and 36 and one '='
    // make "SGk=".
    const std::uint32_t v = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0);
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += rest == 2 ? kAlphabet[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

std::string StringExtension::ReverseString(std::string_view text) {
  // Split into UTF-8 sequences (a lead byte and its continuation bytes) and
  // put them back in reverse order, so multi-byte characters stay whole.
  std::vector<std::string_view> chars;
  for (std::size_t i = 0; i < text.size();) {
    // The first byte is taken whatever it is, so j passes i and the loop ends even on malformed
    // text.
    std::size_t j = i + 1;
    while (j < text.size() && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) ++j;
    chars.push_back(text.substr(i, j - i));
    i = j;
  }
  std::string out;
  out.reserve(text.size());
  for (auto it = chars.rbegin(); it != chars.rend(); ++it) out += *it;
  return out;
}

}  // namespace core
