/*
 * Compresses RGB pixels to ETC1 by trying out block layouts. EncodeEtc1 cuts the image into 4 × 4
 * blocks, and EncodeBlock tries both split directions with both base colour codings, while FitSub
 * picks the table and selectors for each half. The candidate with the smallest summed error is
 * kept as a 64-bit word and written out as 8 bytes. Blocks don't depend on one another, and alpha
 * is dropped.
 */
#include "tools/picture-kit/etc_encode.h"

#include <algorithm>
#include <array>
#include <climits>

namespace kit {
namespace {

// A small and a large brightness step per table. The row index is written to the block as is, so
// the order of rows is part of the format.
constexpr int kTables[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};

struct Rgb {
  int r, g, b;
};

int Clamp255(int v) { return std::clamp(v, 0, 255); }

// Best table and per-pixel selectors for one sub-block around a base colour.
struct SubFit {
  int error = INT_MAX;
  int table = 0;
  std::array<int, 8> selectors{};
};

SubFit FitSub(const Rgb* px, int count, Rgb base) {
  SubFit best;
  for (int t = 0; t < 8; ++t) {
    // This order gives the selector bits their meaning: bit 1 is the sign, bit 0 the larger step.
    const int mods[4] = {kTables[t][0], kTables[t][1], -kTables[t][0], -kTables[t][1]};
    int total = 0;
    std::array<int, 8> sel{};
    // Stops once this table can't win. The selectors are then incomplete, but the test after the
    // loop rejects them.
    for (int i = 0; i < count && total < best.error; ++i) {
      int bestE = INT_MAX, bestS = 0;
      for (int s = 0; s < 4; ++s) {
        const int dr = Clamp255(base.r + mods[s]) - px[i].r;
        const int dg = Clamp255(base.g + mods[s]) - px[i].g;
        const int db = Clamp255(base.b + mods[s]) - px[i].b;
        // Green counts most and blue least. Eight pixels reach at most 8 * 10 * 255² = 5,202,000,
        // well within int.
        const int e = 3 * dr * dr + 6 * dg * dg + db * db;
        if (e < bestE) {
          bestE = e;
          bestS = s;
        }
      }
      total += bestE;
      sel[i] = bestS;
    }
    if (total < best.error) {
      best.error = total;
      best.table = t;
      best.selectors = sel;
    }
  }
  return best;
}

// Repeats the top bits below so the range ends meet 0 and 255: 9 becomes 0x99 = 153, 15 becomes
// 255.
int Expand4(int c) { return (c << 4) | c; }
int Expand5(int c) { return (c << 3) | (c >> 2); }
// Rounds to the nearest level: 128 gives (1920 + 127) / 255 = 8, which Expand4 turns into 136.
int Quant4(int v) { return std::clamp((v * 15 + 127) / 255, 0, 15); }
int Quant5(int v) { return std::clamp((v * 31 + 127) / 255, 0, 31); }

void EncodeBlock(const Rgb block[16], std::uint8_t out[8]) {
  std::uint64_t bestWord = 0;
  long bestError = LONG_MAX;
  for (int flip = 0; flip < 2; ++flip) {
    // Pixel i of a sub-block and its (x, y) in the block.
    Rgb sub[2][8];
    int subX[2][8], subY[2][8];
    int n[2] = {0, 0};
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        const int s = flip ? (y >= 2) : (x >= 2);
        sub[s][n[s]] = block[y * 4 + x];
        subX[s][n[s]] = x;
        subY[s][n[s]] = y;
        ++n[s];
      }
    Rgb avg[2];
    for (int s = 0; s < 2; ++s) {
      int r = 0, g = 0, b = 0;
      for (int i = 0; i < 8; ++i) r += sub[s][i].r, g += sub[s][i].g, b += sub[s][i].b;
      avg[s] = {(r + 4) / 8, (g + 4) / 8, (b + 4) / 8};
    }
    for (int diff = 0; diff < 2; ++diff) {
      int q[2][3];
      Rgb base[2];
      if (diff) {
        for (int s = 0; s < 2; ++s) {
          q[s][0] = Quant5(avg[s].r);
          q[s][1] = Quant5(avg[s].g);
          q[s][2] = Quant5(avg[s].b);
        }
        bool ok = true;
        for (int c = 0; c < 3; ++c) {
          int d = q[1][c] - q[0][c];
          // The second colour is stored as a 3-bit signed difference. With 10 and 20 the
          // difference 10 is cut to 3 and the second colour becomes 13; the 4-bit coding may then
          // fit better.
          if (d < -4 || d > 3) {
            d = std::clamp(d, -4, 3);
            q[1][c] = q[0][c] + d;  // stays within 0..31
          }
          ok = ok && q[1][c] >= 0 && q[1][c] <= 31;
        }
        if (!ok) continue;
        for (int s = 0; s < 2; ++s) base[s] = {Expand5(q[s][0]), Expand5(q[s][1]), Expand5(q[s][2])};
      } else {
        for (int s = 0; s < 2; ++s) {
          q[s][0] = Quant4(avg[s].r);
          q[s][1] = Quant4(avg[s].g);
          q[s][2] = Quant4(avg[s].b);
          base[s] = {Expand4(q[s][0]), Expand4(q[s][1]), Expand4(q[s][2])};
        }
      }
      const SubFit f0 = FitSub(sub[0], 8, base[0]);
      const SubFit f1 = FitSub(sub[1], 8, base[1]);
      const long error = long(f0.error) + f1.error;
      // On a tie the earlier candidate stays.
      if (error >= bestError) continue;
      bestError = error;
      std::uint64_t w = 0;
      if (diff) {
        auto d3 = [](int d) { return std::uint64_t(d & 7); };
        w |= std::uint64_t(q[0][0]) << 59 | d3(q[1][0] - q[0][0]) << 56;
        w |= std::uint64_t(q[0][1]) << 51 | d3(q[1][1] - q[0][1]) << 48;
        w |= std::uint64_t(q[0][2]) << 43 | d3(q[1][2] - q[0][2]) << 40;
      } else {
        w |= std::uint64_t(q[0][0]) << 60 | std::uint64_t(q[1][0]) << 56;
        w |= std::uint64_t(q[0][1]) << 52 | std::uint64_t(q[1][1]) << 48;
        w |= std::uint64_t(q[0][2]) << 44 | std::uint64_t(q[1][2]) << 40;
      }
      w |= std::uint64_t(f0.table) << 37 | std::uint64_t(f1.table) << 34;
      w |= std::uint64_t(diff) << 33 | std::uint64_t(flip) << 32;
      const SubFit* fits[2] = {&f0, &f1};
      for (int s = 0; s < 2; ++s)
        for (int i = 0; i < 8; ++i) {
          const int sel = fits[s]->selectors[i];
          // Selector bits run down the columns: x = 1, y = 2 is bit 6, with its sign bit at 22.
          const int bit = subX[s][i] * 4 + subY[s][i];
          w |= std::uint64_t(sel >> 1) << (16 + bit);
          w |= std::uint64_t(sel & 1) << bit;
        }
      bestWord = w;
    }
  }
  // Most significant byte first, whatever the host's byte order.
  for (int i = 0; i < 8; ++i) out[i] = std::uint8_t(bestWord >> (56 - 8 * i));
}

}  // namespace

std::vector<std::uint8_t> EncodeEtc1(const engine::Color32* pixels, int width, int height) {
  // Eight bytes per block, so 512 × 512 pixels take 128 * 128 * 8 = 131072 bytes.
  std::vector<std::uint8_t> out(std::size_t(width / 4) * (height / 4) * 8);
  std::size_t at = 0;
  for (int by = 0; by < height / 4; ++by)
    for (int bx = 0; bx < width / 4; ++bx) {
      Rgb block[16];
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
          const engine::Color32 c = pixels[std::size_t(by * 4 + y) * width + bx * 4 + x];
          block[y * 4 + x] = {c.r, c.g, c.b};
        }
      EncodeBlock(block, out.data() + at);
      at += 8;
    }
  return out;
}

}  // namespace kit
