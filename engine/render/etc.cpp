/*
 * Turns compressed 4 × 4 blocks into pixels by reading each block as one big-endian 64-bit word
 * and picking bit fields out of it. DecodeRgbBlock chooses the mode: a clear bit 33 means two
 * separate base colours, otherwise a base plus a delta, where a sum outside 0..31 selects the T, H
 * or planar layout. The mode decoders build a small palette and index it per pixel, except planar,
 * which interpolates. DecodeImage walks the blocks and crops those that overhang the right and
 * last rows. Nothing is kept between calls.
 */
#include "engine/render/etc.h"

#include <algorithm>

namespace engine::etc {
namespace {

// Intensity modifiers of the individual and differential modes, by codeword,
// for pixel index values 0..3 (msb, lsb): +a, +b, -a, -b.
constexpr int kModifiers[8][4] = {
    {2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183},
};

// Distances of the T and H modes.
constexpr int kDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};

// EAC alpha modifiers, by table index, for pixel index values 0..7.
constexpr int kAlphaModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11}, {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10}, {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},  {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},  {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8},
};

// Modifiers and distances can push a channel below 0 or above 255; without saturation the cast
// would wrap, turning -4 into 252.
inline std::uint8_t Clamp255(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }
// The Ext helpers widen a field to 8 bits by repeating its top bits in the low ones, so 0 stays 0
// and the maximum becomes 255: Ext4(10) is 170, Ext5(31) is 248 | 7 = 255.
inline int Ext4(int v) { return (v << 4) | v; }
inline int Ext5(int v) { return (v << 3) | (v >> 2); }
inline int Ext6(int v) { return (v << 2) | (v >> 4); }
inline int Ext7(int v) { return (v << 1) | (v >> 6); }

// Bits [hi .. hi-count+1] of the 64-bit big-endian block word.
inline int Bits(std::uint64_t w, int hi, int count) {
  // For hi = 39 and count = 3 the shift is 37 and the mask 7, which yields bits 39..37.
  return static_cast<int>((w >> (hi - count + 1)) & ((1u << count) - 1));
}

// Byte 0 ends up in bits 63..56 whatever the byte order of the machine, which the bit positions
// used below rely on.
inline std::uint64_t ReadBE64(const std::uint8_t* p) {
  std::uint64_t w = 0;
  for (int i = 0; i < 8; ++i) w = (w << 8) | p[i];
  return w;
}

// Two-bit index of pixel (x, y): msb in bits 31..16, lsb in bits 15..0, bit x*4+y.
inline int PixelIndex(std::uint64_t w, int x, int y) {
  // Pixels are numbered down the columns: (2, 1) is bit 9, so its lsb is bit 9 and its msb bit 25.
  const int bit = x * 4 + y;
  const int lsb = static_cast<int>((w >> bit) & 1);
  const int msb = static_cast<int>((w >> (16 + bit)) & 1);
  return (msb << 1) | lsb;
}

// Shared by the individual and differential modes; `base` holds two colours already widened to 8
// bits, one per half of the block.
void DecodeSubblocks(std::uint64_t w, const int base[2][3], Color32 out[16]) {
  const int codewords[2] = {Bits(w, 39, 3), Bits(w, 36, 3)};
  const bool flip = Bits(w, 32, 1) != 0;
  // The four colours of each sub-block, clamped once.
  Color32 palette[2][4];
  for (int sub = 0; sub < 2; ++sub)
    for (int i = 0; i < 4; ++i) {
      // One modifier is added to all three channels, so it shifts brightness: codeword 0 with
      // index 3 turns a base of 100 into 92.
      const int mod = kModifiers[codewords[sub]][i];
      palette[sub][i] = {Clamp255(base[sub][0] + mod), Clamp255(base[sub][1] + mod), Clamp255(base[sub][2] + mod),
                         255};
    }
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // With flip set the halves are rows 0..1 and 2..3, otherwise columns 0..1 and 2..3.
      const int sub = flip ? (y >= 2 ? 1 : 0) : (x >= 2 ? 1 : 0);
      out[y * 4 + x] = palette[sub][PixelIndex(w, x, y)];
    }
}

// Final step of the T and H modes; the paint colours may arrive outside 0..255 and are clamped
// here.
void DecodePaint(std::uint64_t w, const int paint[4][3], Color32 out[16]) {
  Color32 palette[4];
  for (int i = 0; i < 4; ++i) palette[i] = {Clamp255(paint[i][0]), Clamp255(paint[i][1]), Clamp255(paint[i][2]), 255};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) out[y * 4 + x] = palette[PixelIndex(w, x, y)];
}

// Reached when red overflows. Bits 63..61 and 58 are skipped because their values are what forces
// the overflow; the four red bits sit around them.
void DecodeT(std::uint64_t w, Color32 out[16]) {
  const int r1 = Ext4((Bits(w, 60, 2) << 2) | Bits(w, 57, 2));
  const int g1 = Ext4(Bits(w, 55, 4));
  const int b1 = Ext4(Bits(w, 51, 4));
  const int r2 = Ext4(Bits(w, 47, 4));
  const int g2 = Ext4(Bits(w, 43, 4));
  const int b2 = Ext4(Bits(w, 39, 4));
  // Bit 33 lies between the two parts of the distance index and is left out, as it is the mode bit
  // and must be 1 here.
  const int d = kDistances[(Bits(w, 35, 2) << 1) | Bits(w, 32, 1)];
  const int paint[4][3] = {
      {r1, g1, b1}, {r2 + d, g2 + d, b2 + d}, {r2, g2, b2}, {r2 - d, g2 - d, b2 - d}};
  DecodePaint(w, paint, out);
}

// Reached when green overflows, so the fields of the first colour are split around the bits that
// force it.
void DecodeH(std::uint64_t w, Color32 out[16]) {
  const int r1 = Ext4(Bits(w, 62, 4));
  const int g1 = Ext4((Bits(w, 58, 3) << 1) | Bits(w, 52, 1));
  const int b1 = Ext4((Bits(w, 51, 1) << 3) | Bits(w, 49, 3));
  const int r2 = Ext4(Bits(w, 46, 4));
  const int g2 = Ext4(Bits(w, 42, 4));
  const int b2 = Ext4(Bits(w, 38, 4));
  const int c1 = (r1 << 16) | (g1 << 8) | b1;
  const int c2 = (r2 << 16) | (g2 << 8) | b2;
  // The order of the two colours supplies the lowest index bit, with equal colours giving 1. Bits
  // 1 and 0 with c1 < c2 make index 4, a distance of 23.
  const int index = (Bits(w, 34, 1) << 2) | (Bits(w, 32, 1) << 1) | (c1 >= c2 ? 1 : 0);
  const int d = kDistances[index];
  const int paint[4][3] = {{r1 + d, g1 + d, b1 + d},
                           {r1 - d, g1 - d, b1 - d},
                           {r2 + d, g2 + d, b2 + d},
                           {r2 - d, g2 - d, b2 - d}};
  DecodePaint(w, paint, out);
}

// Reached when blue overflows. Bits 31..0 hold colour here instead of pixel indices, giving three
// colours: at the origin, at x = 4 and at y = 4.
void DecodePlanar(std::uint64_t w, Color32 out[16]) {
  const int ro = Ext6(Bits(w, 62, 6));
  const int go = Ext7((Bits(w, 56, 1) << 6) | Bits(w, 54, 6));
  const int bo = Ext6((Bits(w, 48, 1) << 5) | (Bits(w, 44, 2) << 3) | Bits(w, 41, 3));
  const int rh = Ext6((Bits(w, 38, 5) << 1) | Bits(w, 32, 1));
  const int gh = Ext7(Bits(w, 31, 7));
  const int bh = Ext6(Bits(w, 24, 6));
  const int rv = Ext6(Bits(w, 18, 6));
  const int gv = Ext7(Bits(w, 12, 7));
  const int bv = Ext6(Bits(w, 5, 6));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // The +2 rounds the division by 4. With ro = rv = 100 and rh = 140, x = 1 gives (40 + 400 +
      // 2) >> 2 = 110. The plane can leave 0..255, hence the clamp.
      out[y * 4 + x] = {Clamp255((x * (rh - ro) + y * (rv - ro) + 4 * ro + 2) >> 2),
                        Clamp255((x * (gh - go) + y * (gv - go) + 4 * go + 2) >> 2),
                        Clamp255((x * (bh - bo) + y * (bv - bo) + 4 * bo + 2) >> 2), 255};
    }
}

}  // namespace

void DecodeRgbBlock(const std::uint8_t* block, Color32 out[16]) {
  const std::uint64_t w = ReadBE64(block);
  const bool diff = Bits(w, 33, 1) != 0;
  int base[2][3];
  if (!diff) {
    base[0][0] = Ext4(Bits(w, 63, 4));
    base[1][0] = Ext4(Bits(w, 59, 4));
    base[0][1] = Ext4(Bits(w, 55, 4));
    base[1][1] = Ext4(Bits(w, 51, 4));
    base[0][2] = Ext4(Bits(w, 47, 4));
    base[1][2] = Ext4(Bits(w, 43, 4));
    DecodeSubblocks(w, base, out);
    return;
  }
  const int r = Bits(w, 63, 5), g = Bits(w, 55, 5), b = Bits(w, 47, 5);
  // Reads three bits as two's complement, -4..3: 5 becomes -3.
  auto delta = [](int v) { return v >= 4 ? v - 8 : v; };
  const int r2 = r + delta(Bits(w, 58, 3));
  const int g2 = g + delta(Bits(w, 50, 3));
  const int b2 = b + delta(Bits(w, 42, 3));
  // The order of these tests is part of the format: a block whose red and green both overflow is a
  // T block. For example, r = 31 with delta 3 gives 34.
  if (r2 < 0 || r2 > 31) return DecodeT(w, out);
  if (g2 < 0 || g2 > 31) return DecodeH(w, out);
  if (b2 < 0 || b2 > 31) return DecodePlanar(w, out);
  // Widening comes after the sum because the deltas count in 5-bit steps.
  base[0][0] = Ext5(r);
  base[0][1] = Ext5(g);
  base[0][2] = Ext5(b);
  base[1][0] = Ext5(r2);
  base[1][1] = Ext5(g2);
  base[1][2] = Ext5(b2);
  DecodeSubblocks(w, base, out);
}

void DecodeAlphaBlock(const std::uint8_t* block, Color32 out[16]) {
  const int base = block[0];
  // A multiplier of 0 gives all 16 pixels the base alpha.
  const int multiplier = block[1] >> 4;
  const int* table = kAlphaModifiers[block[1] & 0x0F];
  std::uint64_t bits = 0;
  for (int i = 2; i < 8; ++i) bits = (bits << 8) | block[i];
  // 3-bit indices, pixel (x, y) at position x*4+y counted from the top bits.
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y) {
      const int pos = x * 4 + y;
      // Position 0 is bits 47..45 and position 15 is bits 2..0. With base 100, multiplier 3, table
      // 0 and index 7, alpha is 100 + 14 * 3 = 142.
      const int index = static_cast<int>((bits >> (45 - 3 * pos)) & 7);
      out[y * 4 + x].a = Clamp255(base + table[index] * multiplier);
    }
}

std::size_t ImageSize(int width, int height, bool withAlpha) {
  if (width <= 0 || height <= 0) return 0;
  // Partial blocks count as whole ones: 5 × 5 pixels need 2 × 2 blocks, 32 bytes without alpha and
  // 64 with it.
  const std::size_t bx = (static_cast<std::size_t>(width) + 3) / 4;
  const std::size_t by = (static_cast<std::size_t>(height) + 3) / 4;
  return bx * by * (withAlpha ? 16u : 8u);
}

bool DecodeImage(std::span<const std::uint8_t> data, int width, int height, bool withAlpha, Color32* out) {
  // The exact size match keeps `p` inside `data` for the whole loop; `out` has no length to check,
  // so the caller must provide width × height pixels.
  if (width <= 0 || height <= 0 || data.size() != ImageSize(width, height, withAlpha)) return false;
  const int bxCount = (width + 3) / 4;
  const int byCount = (height + 3) / 4;
  const std::size_t blockBytes = withAlpha ? 16 : 8;
  const std::uint8_t* p = data.data();
  Color32 px[16];
  for (int by = 0; by < byCount; ++by)
    for (int bx = 0; bx < bxCount; ++bx, p += blockBytes) {
      if (withAlpha) {
        // Colour goes first because it sets alpha to 255, which the alpha block then overwrites.
        DecodeRgbBlock(p + 8, px);
        DecodeAlphaBlock(p, px);
      } else {
        DecodeRgbBlock(p, px);
      }
      // Blocks on the far edges are decoded whole but copied in part: at width 5 the second block
      // supplies one column.
      const int rows = std::min(4, height - by * 4);
      const int cols = std::min(4, width - bx * 4);
      for (int y = 0; y < rows; ++y)
        std::copy_n(px + y * 4, cols, out + static_cast<std::size_t>(by * 4 + y) * width + bx * 4);
    }
  return true;
}

}  // namespace engine::etc
