/*
 * Colour values in two forms: float channels for arithmetic and byte channels for pixels. They
 * convert into each other implicitly, with clamping and rounding on the way to bytes. Float
 * arithmetic is not clamped, so sums may leave 0..1 until that conversion.
 */
#pragma once
// Colours: `Color` with float channels 0..1 and `Color32` with byte channels.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace engine {

// Declared ahead because Color has a constructor from it; the body follows once Color32 is
// complete.
struct Color32;

struct Color {
  float r = 0, g = 0, b = 0, a = 0;

  constexpr Color() = default;
  // Alpha defaults to 1 here, while a default-constructed Color is fully transparent.
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  Color(const Color32& c);  // NOLINT: implicit, as bytes / 255

  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }

  // Component-wise, unclamped.
  static Color Lerp(const Color& x, const Color& y, float t) {
    // Holds t to 0..1, so t = 1.5 returns y rather than going past it.
    t = std::clamp(t, 0.0f, 1.0f);
    return LerpUnclamped(x, y, t);
  }
  static Color LerpUnclamped(const Color& x, const Color& y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
  }

  // Weighted brightness; the weights add up to 1, so white gives 1. Alpha has no part in it.
  float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }

  friend constexpr Color operator*(const Color& x, const Color& y) {
    return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
  }
  friend constexpr Color operator*(const Color& x, float s) { return {x.r * s, x.g * s, x.b * s, x.a * s}; }
  friend constexpr Color operator*(float s, const Color& x) { return x * s; }
  friend constexpr Color operator+(const Color& x, const Color& y) {
    return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
  }
  friend constexpr Color operator-(const Color& x, const Color& y) {
    return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
  }
  friend constexpr bool operator==(const Color&, const Color&) = default;

  std::string ToString() const;
};

struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;

  constexpr Color32() = default;
  constexpr Color32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_)
      : r(r_), g(g_), b(b_), a(a_) {}
  // Clamps each channel to 0..1 and rounds to the nearest byte.
  Color32(const Color& c)  // NOLINT: converts implicitly
      : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}

  static std::uint8_t ToByte(float v) {
    if (!(v > 0.0f)) return 0;  // also NaN
    if (v >= 1.0f) return 255;
    // 0.5 becomes 127.5 and rounds to 128. A byte divided by 255 comes back as the same byte.
    return static_cast<std::uint8_t>(std::lround(v * 255.0f));
  }

  // Memory order r, g, b, a: as a little-endian word, r is the low byte.
  std::uint32_t Packed() const {
    // Built with shifts, so the value is the same on any byte order: (1, 2, 3, 4) gives
    // 0x04030201.
    return std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16) | (std::uint32_t(a) << 24);
  }
  static Color32 FromPacked(std::uint32_t p) {
    return {std::uint8_t(p), std::uint8_t(p >> 8), std::uint8_t(p >> 16), std::uint8_t(p >> 24)};
  }

  friend constexpr bool operator==(const Color32&, const Color32&) = default;
};

// Guards against padding, so a colour takes exactly the room of one packed pixel.
static_assert(sizeof(Color32) == 4);

inline Color::Color(const Color32& c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}

inline std::string Color::ToString() const {
  char buf[96];
  // snprintf cuts text that would not fit, so very large channel values cannot overrun the buffer.
  std::snprintf(buf, sizeof buf, "RGBA(%.3f, %.3f, %.3f, %.3f)", r, g, b, a);
  return buf;
}

}  // namespace engine
