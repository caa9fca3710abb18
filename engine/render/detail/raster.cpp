/*
 * Fills coloured and textured triangles into a surface of packed 32-bit pixels on the CPU.
 * DrawTriangle cuts a triangle into one span per pixel row and picks a fill that fits: one colour,
 * a texture row with fixed v, or per-pixel evaluation. DrawTriangles and DrawPrepared draw at
 * once, while DrawList records calls and draws them in Flush, in horizontal bands shared with a
 * thread pool when the area is large. Lists holding calls are kept per thread, so
 * FlushPendingDraws can finish them before other drawing starts. Recorded order is kept within a
 * band, as blending depends on it.
 */
#include "engine/render/detail/raster.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

#include <sched.h>

#include "engine/thread_pool.h"

namespace engine::raster {
namespace {

// Selects two byte channels that sit 16 bits apart, leaving 8 spare bits above each for products.
constexpr std::uint32_t kMaskRB = 0x00FF00FFu;

// src·a + dst·(255−a) per channel, divided by 255 with rounding, four lanes at
// once. `pmRB`/`pmAG` hold the premultiplied source (r·a, b·a) and (g·a, 255·a).
inline std::uint32_t BlendPremul(std::uint32_t dst, std::uint32_t pmRB, std::uint32_t pmAG, std::uint32_t inv) {
  // A lane holds at most 255 * 255 + 128 = 65153, so it never carries into its neighbour. Adding
  // the value's own high byte and shifting by 8 then divides by 255. Half-covering white over
  // black: 255 * 128 + 128 = 32768, plus 128, shifted gives 128.
  std::uint32_t rb = (dst & kMaskRB) * inv + pmRB + 0x00800080u;
  std::uint32_t ag = ((dst >> 8) & kMaskRB) * inv + pmAG + 0x00800080u;
  rb = ((rb + ((rb >> 8) & kMaskRB)) >> 8) & kMaskRB;
  // Not shifted back down: green and alpha belong in the upper byte of their lanes, so masking
  // puts them in place.
  ag = (ag + ((ag >> 8) & kMaskRB)) & 0xFF00FF00u;
  return rb | ag;
}

inline void Premultiply(std::uint32_t src, std::uint32_t& pmRB, std::uint32_t& pmAG, std::uint32_t& inv) {
  const std::uint32_t a = src >> 24;
  pmRB = (src & kMaskRB) * a;
  // Alpha is weighted as if the source channel were 255, so blending onto an opaque pixel leaves
  // it opaque.
  pmAG = (((src >> 8) & 0xFFu) * a) | ((255u * a) << 16);
  inv = 255u - a;
}

inline std::uint32_t Pack(int r, int g, int b, int a) {
  return std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16) | (std::uint32_t(a) << 24);
}

inline int ToByte(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<int>(v + 0.5f);
}

// (x·y + 127) / 255 for bytes.
inline std::uint32_t Mul255(std::uint32_t x, std::uint32_t y) {
  const std::uint32_t t = x * y + 128u;
  // Exact at the ends: 255 times 255 gives 65153, plus 254, shifted by 8 is 255. Multiplying by
  // 255 therefore leaves a channel unchanged.
  return (t + (t >> 8)) >> 8;
}

inline int WrapIndex(int i, int n, bool repeat) {
  if (repeat) {
    // The remainder of a negative index is negative, so it is moved up by n: -1 of 8 becomes 7.
    i %= n;
    return i < 0 ? i + n : i;
  }
  return i < 0 ? 0 : (i >= n ? n - 1 : i);
}

// Into a range an int holds; NaN goes to the low end.
inline float SafeRange(float v) { return v > -1.0e8f ? (v < 1.0e8f ? v : 1.0e8f) : -1.0e8f; }

inline int FloorToInt(float v) {
  v = SafeRange(v);
  const int i = static_cast<int>(v);
  // The cast cuts towards zero, so negative fractions need one less: -1.5 casts to -1 and becomes
  // -2.
  return i - (static_cast<float>(i) > v ? 1 : 0);
}

inline int CeilToInt(float v) {
  v = SafeRange(v);
  const int i = static_cast<int>(v);
  return i + (static_cast<float>(i) < v ? 1 : 0);
}

// Ceiling of a value already inside the int range.
inline int CeilInRange(float v) {
  const int i = static_cast<int>(v);
  return i + (static_cast<float>(i) < v ? 1 : 0);
}

// The pixel span [x0, x1) whose centres lie in [left, right), inside the clip.
inline void Span(float xa, float xb, float clipX0, float clipX1, int& x0, int& x1) {
  float l = (xa < xb ? xa : xb) - 0.5f;
  float r = (xa < xb ? xb : xa) - 0.5f;
  l = l < clipX0 ? clipX0 : (l > clipX1 ? clipX1 : l);
  r = r < clipX0 ? clipX0 : (r > clipX1 ? clipX1 : r);
  x0 = CeilInRange(l);
  x1 = CeilInRange(r);
}

inline std::uint32_t PackColor(const Color& c) {
  return Pack(ToByte(c.r * 255.0f), ToByte(c.g * 255.0f), ToByte(c.b * 255.0f), ToByte(c.a * 255.0f));
}

// An edge evaluated the same way for any triangle that contains it: from its
// lower end (smaller y) to its upper end.
struct Edge {
  float x0, y0, slope;
  Edge(const Vertex& p, const Vertex& q) {
    // Equal heights are ordered by x, so the two triangles on a shared edge start from the same
    // end and compute bit-identical positions whatever their vertex order.
    const Vertex& lo = (p.y < q.y || (p.y == q.y && p.x < q.x)) ? p : q;
    const Vertex& hi = (&lo == &p) ? q : p;
    x0 = lo.x;
    y0 = lo.y;
    const float dy = hi.y - lo.y;
    // A horizontal edge spans no rows by itself; slope 0 avoids dividing by zero, and the check
    // below does the same for a quotient that overflows.
    slope = dy != 0.0f ? (hi.x - lo.x) / dy : 0.0f;
    if (!std::isfinite(slope)) slope = 0.0f;
  }
  float At(float y) const { return x0 + (y - y0) * slope; }
};

// A linear attribute over the triangle: value = base + dx·x + dy·y.
struct Plane {
  float base = 0, dx = 0, dy = 0;
  // Solves for the two slopes from the differences to vertex 0. invDet is one over twice the
  // signed area, so either winding gives the same plane, and the caller must have ruled out a zero
  // area.
  void Setup(const Vertex* v, float a0, float a1, float a2, float invDet) {
    const float x10 = v[1].x - v[0].x, y10 = v[1].y - v[0].y;
    const float x20 = v[2].x - v[0].x, y20 = v[2].y - v[0].y;
    dx = ((a1 - a0) * y20 - (a2 - a0) * y10) * invDet;
    dy = ((a2 - a0) * x10 - (a1 - a0) * x20) * invDet;
    base = a0 - dx * v[0].x - dy * v[0].y;
  }
  float At(float x, float y) const { return base + dx * x + dy * y; }
};

// A run of one colour: long runs as a string store, which the processor
// writes without reading the lines first.
void FillSpanOpaque(std::uint32_t* row, int x0, int x1, std::uint32_t c) {
#if defined(__x86_64__) && defined(__GNUC__)
  // Starting a string store has a cost, so shorter runs use the plain fill below.
  if (x1 - x0 >= 64) {
    std::uint32_t* dst = row + x0;
    std::size_t count = static_cast<std::size_t>(x1 - x0);
    // The pointer and count are declared as read and written because the instruction advances
    // both; the memory clobber tells the compiler that pixels changed.
    asm volatile("rep stosl" : "+D"(dst), "+c"(count) : "a"(c) : "memory");
    return;
  }
#endif
  std::fill(row + x0, row + x1, c);
}

void FillSpanBlend(std::uint32_t* row, int x0, int x1, std::uint32_t pmRB, std::uint32_t pmAG, std::uint32_t inv) {
  for (int x = x0; x < x1; ++x) row[x] = BlendPremul(row[x], pmRB, pmAG, inv);
}

inline void PutPixel(std::uint32_t& dst, std::uint32_t src, Blend blend) {
  if (blend == Blend::Replace) {
    dst = src;
    return;
  }
  // Opaque sources are copied and fully transparent ones skipped; neither needs to blend with the
  // old pixel.
  const std::uint32_t a = src >> 24;
  if (a == 255u) {
    dst = src;
  } else if (a != 0u) {
    std::uint32_t pmRB, pmAG, inv;
    Premultiply(src, pmRB, pmAG, inv);
    dst = BlendPremul(dst, pmRB, pmAG, inv);
  }
}

// (a·(256−w) + b·w + 128) / 256 per channel, two lanes at a time: the bilinear
// sample when both texels of each row are equal.
inline std::uint32_t LerpRows(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
  const std::uint32_t iw = 256u - w;
  // The weights add up to 256, so a lane reaches at most 255 * 256 + 128 = 65408 and stays within
  // its 16 bits.
  const std::uint32_t rb = (((a & kMaskRB) * iw + (b & kMaskRB) * w + 0x00800080u) >> 8) & kMaskRB;
  const std::uint32_t ag = ((((a >> 8) & kMaskRB) * iw + ((b >> 8) & kMaskRB) * w + 0x00800080u)) & 0xFF00FF00u;
  return rb | ag;
}

// The full four-texel bilinear blend, as Sampler::Sample computes it.
inline std::uint32_t Bilinear4(std::uint32_t p00, std::uint32_t p10, std::uint32_t p01, std::uint32_t p11,
                               std::uint32_t wx, std::uint32_t wy) {
  // Equal columns, or no weight on the right one, leave just a vertical mix. The shortcuts give
  // the same bytes as the full sum: with a common factor of 256 taken out, its rounding 32768
  // becomes the 128 used in LerpRows.
  if ((p00 == p10 && p01 == p11) || wx == 0) return (p00 == p01 || wy == 0) ? p00 : LerpRows(p00, p01, wy);
  if ((p00 == p01 && p10 == p11) || wy == 0) return LerpRows(p00, p10, wx);
  // Per channel (c·w summed over the four texels + 32768) >> 16, two channels
  // to a 64-bit word 32 bits apart: the weights sum to 65536, so a lane
  // never reaches the next one.
  const std::uint64_t w00 = (256 - wx) * (256 - wy), w10 = wx * (256 - wy), w01 = (256 - wx) * wy, w11 = wx * wy;
  // Moves red to bit 0 and blue to bit 32; the lambda below does the same for green and alpha.
  auto rb = [](std::uint32_t p) { return (p & 0xFFu) | (static_cast<std::uint64_t>(p & 0xFF0000u) << 16); };
  auto ga = [](std::uint32_t p) { return ((p >> 8) & 0xFFu) | (static_cast<std::uint64_t>(p >> 24) << 32); };
  constexpr std::uint64_t kHalf = 0x0000800000008000ull;
  const std::uint64_t sumRB = rb(p00) * w00 + rb(p10) * w10 + rb(p01) * w01 + rb(p11) * w11 + kHalf;
  const std::uint64_t sumGA = ga(p00) * w00 + ga(p10) * w10 + ga(p01) * w01 + ga(p11) * w11 + kHalf;
  return static_cast<std::uint32_t>((sumRB >> 16) & 0xFFu) | (static_cast<std::uint32_t>((sumGA >> 16) & 0xFFu) << 8) |
         (static_cast<std::uint32_t>((sumRB >> 48) & 0xFFu) << 16) |
         (static_cast<std::uint32_t>((sumGA >> 48) & 0xFFu) << 24);
}

// How a textured pixel of a constant vertex colour (cr, cg, cb, ca) is made
// from its texel.
enum class TexMode { Texel, Tinted, AlphaOnly };

struct Modulate {
  std::uint32_t cr, cg, cb, ca;
  TexMode mode;
  Blend blend;
};

template <TexMode kMode>
inline std::uint32_t ModulateTexel(std::uint32_t t, const Modulate& m) {
  if constexpr (kMode == TexMode::AlphaOnly) {
    // The texture supplies coverage alone: colour comes from the vertices and the texel's alpha
    // scales theirs.
    return m.cr | (m.cg << 8) | (m.cb << 16) | (Mul255(m.ca, t >> 24) << 24);
  } else if constexpr (kMode == TexMode::Texel) {
    return t;
  } else {
    return Mul255(m.cr, t & 0xFFu) | (Mul255(m.cg, (t >> 8) & 0xFFu) << 8) |
           (Mul255(m.cb, (t >> 16) & 0xFFu) << 16) | (Mul255(m.ca, t >> 24) << 24);
  }
}

template <TexMode kMode, Blend kBlend>
inline void PutTexel(std::uint32_t& dst, std::uint32_t t, const Modulate& m) {
  PutPixel(dst, ModulateTexel<kMode>(t, m), kBlend);
}

// Columns outside [0, w) wrap or clamp as the sampler says. u steps in
// 1/65536 texel; while the column stays the same and its texels are equal
// across (always, for nearest), the sample does not depend on the fraction,
// so a magnified texture is drawn as runs of one colour.
template <TexMode kMode, Blend kBlend>
void TexturedSpanFixed(std::uint32_t* row, int n, std::int64_t f, std::int64_t df, const std::uint32_t* r0,
                       const std::uint32_t* r1, std::uint32_t wy, bool bilinear, std::int64_t w, bool repeat,
                       const Modulate& m) {
  auto col = [w, repeat](std::int64_t i) -> std::int64_t {
    // One unsigned comparison covers both ends, since a negative index turns into a huge value.
    if (static_cast<std::uint64_t>(i) < static_cast<std::uint64_t>(w)) return i;
    if (repeat) {
      i %= w;
      return i < 0 ? i + w : i;
    }
    return i < 0 ? 0 : w - 1;
  };
  // With both rows the same, a texel pair that is equal across also takes the run path instead of
  // the four-texel blend.
  if (wy == 0) r1 = r0;  // the upper row has no weight
  int i = 0;
  // Draws `texel` on the pixels from i on that keep column `ix`.
  auto run = [&](std::int64_t ix, std::uint32_t texel) {
    const std::uint32_t out = ModulateTexel<kMode>(texel, m);
    const std::uint32_t a = out >> 24;
    if (kBlend == Blend::Replace || a == 255u) {
      do {
        row[i++] = out;
        f += df;
      } while (i < n && (f >> 16) == ix);
    } else if (a == 0u) {
      do {
        ++i;
        f += df;
      } while (i < n && (f >> 16) == ix);
    } else {
      std::uint32_t pmRB, pmAG, inv;
      Premultiply(out, pmRB, pmAG, inv);
      do {
        row[i] = BlendPremul(row[i], pmRB, pmAG, inv);
        ++i;
        f += df;
      } while (i < n && (f >> 16) == ix);
    }
  };
  while (i < n) {
    // The shift rounds down for negative positions too, so columns left of the texture count -1,
    // -2 and so on before col maps them.
    const std::int64_t ix = f >> 16;
    const std::int64_t xa = col(ix);
    if (!bilinear) {
      // Nearest sampling depends on the column alone. A texture magnified 25 times is thus drawn
      // in runs of about 25 pixels.
      run(ix, r0[xa]);
      continue;
    }
    const std::int64_t xb = col(ix + 1);
    const std::uint32_t p00 = r0[xa], p10 = r0[xb], p01 = r1[xa], p11 = r1[xb];
    if (p00 == p10 && p01 == p11) {
      run(ix, p00 == p01 ? p00 : LerpRows(p00, p01, wy));
      continue;
    }
    // The top 8 bits of the 16-bit fraction give the weight of the right column, 0 to 255.
    const std::uint32_t wx = static_cast<std::uint32_t>(f >> 8) & 0xFFu;
    PutTexel<kMode, kBlend>(row[i], Bilinear4(p00, p10, p01, p11, wx, wy), m);
    ++i;
    f += df;
  }
}

// Turns the blend mode into a template argument, so the inner loops do not test it per pixel.
template <TexMode kMode>
void TexturedSpanFixed(std::uint32_t* row, int n, std::int64_t f, std::int64_t df, const std::uint32_t* r0,
                       const std::uint32_t* r1, std::uint32_t wy, bool bilinear, std::int64_t w, bool repeat,
                       const Modulate& m) {
  if (m.blend == Blend::Replace)
    TexturedSpanFixed<kMode, Blend::Replace>(row, n, f, df, r0, r1, wy, bilinear, w, repeat, m);
  else
    TexturedSpanFixed<kMode, Blend::Alpha>(row, n, f, df, r0, r1, wy, bilinear, w, repeat, m);
}

// One span of a textured triangle whose colour is constant and whose v does
// not change along x (any axis-aligned quad): the row of texels is found once
// per span and u steps in fixed point (see TexturedSpanFixed). Coordinates
// out of any sane range go through the sampler pixel by pixel.
void TexturedSpanConstV(std::uint32_t* row, int x0, int x1, float u, float du, float v, const Sampler& t,
                        const Modulate& m) {
  const int w = t.width, h = t.height;
  const float fw = static_cast<float>(w);
  const int n = x1 - x0;
  const std::uint32_t* r0;
  const std::uint32_t* r1;
  std::uint32_t wy = 0;
  float fx0;
  if (t.bilinear) {
    // Texel centres sit at half positions, hence the 0.5. With 8 rows and v = 0.5 this gives 3.5:
    // rows 3 and 4, each with weight 128.
    const float fy = v * static_cast<float>(h) - 0.5f;
    const int iy = FloorToInt(fy);
    wy = static_cast<std::uint32_t>(std::clamp((fy - static_cast<float>(iy)) * 256.0f, 0.0f, 256.0f));
    r0 = t.pixels + static_cast<std::size_t>(WrapIndex(iy, h, t.repeatV)) * w;
    r1 = t.pixels + static_cast<std::size_t>(WrapIndex(iy + 1, h, t.repeatV)) * w;
    fx0 = u * fw - 0.5f;
  } else {
    r0 = r1 = t.pixels + static_cast<std::size_t>(WrapIndex(FloorToInt(v * static_cast<float>(h)), h, t.repeatV)) * w;
    fx0 = u * fw;
  }
  const float fdx = du * fw;
  // Fixed point (1/65536 texel) while the coordinates stay in a sane range.
  const float last = fx0 + fdx * static_cast<float>(n - 1);
  // The weight can reach 256 when a tiny negative fy has its fraction rounded up to 1; such rows
  // also go to the sampler. The limits keep f well inside 64 bits: 1e7 * 65536 is about 6.6e11.
  if (wy < 256u && std::fabs(fx0) < 1.0e7f && std::fabs(last) < 1.0e7f && std::fabs(fdx) < 65536.0f) {
    const std::int64_t f = static_cast<std::int64_t>(std::floor(static_cast<double>(fx0) * 65536.0));
    const std::int64_t df = static_cast<std::int64_t>(std::llround(static_cast<double>(fdx) * 65536.0));
    const bool rep = t.repeatU;
    switch (m.mode) {
      case TexMode::Texel:
        TexturedSpanFixed<TexMode::Texel>(row + x0, n, f, df, r0, r1, wy, t.bilinear, w, rep, m);
        break;
      case TexMode::Tinted:
        TexturedSpanFixed<TexMode::Tinted>(row + x0, n, f, df, r0, r1, wy, t.bilinear, w, rep, m);
        break;
      case TexMode::AlphaOnly:
        TexturedSpanFixed<TexMode::AlphaOnly>(row + x0, n, f, df, r0, r1, wy, t.bilinear, w, rep, m);
        break;
    }
    return;
  }
  // Steps u in float and lets Sample wrap or clamp; the colour is combined the same way as in
  // ModulateTexel.
  for (int x = x0; x < x1; ++x, u += du) {
    const std::uint32_t texel = t.Sample(u, v);
    std::uint32_t out = texel;
    if (m.mode == TexMode::AlphaOnly) {
      out = m.cr | (m.cg << 8) | (m.cb << 16) | (Mul255(m.ca, texel >> 24) << 24);
    } else if (m.mode == TexMode::Tinted) {
      out = Mul255(m.cr, texel & 0xFFu) | (Mul255(m.cg, (texel >> 8) & 0xFFu) << 8) |
            (Mul255(m.cb, (texel >> 16) & 0xFFu) << 16) | (Mul255(m.ca, texel >> 24) << 24);
    }
    PutPixel(row[x], out, m.blend);
  }
}

void DrawTriangle(Surface& s, const Vertex& p0, const Vertex& p1, const Vertex& p2, const IntRect& clip,
                  const Sampler* tex, Blend blend) {
  // Infinite or NaN positions would spoil the comparisons and edge slopes below, so such a
  // triangle is dropped whole.
  if (!(std::isfinite(p0.x) && std::isfinite(p0.y) && std::isfinite(p1.x) && std::isfinite(p1.y) &&
        std::isfinite(p2.x) && std::isfinite(p2.y)))
    return;
  // Bounding-box reject.
  const float minX = std::min({p0.x, p1.x, p2.x}), maxX = std::max({p0.x, p1.x, p2.x});
  const float minY = std::min({p0.y, p1.y, p2.y}), maxY = std::max({p0.y, p1.y, p2.y});
  if (!(maxX > clip.x0 && minX < clip.x1 && maxY > clip.y0 && minY < clip.y1)) return;

  const Vertex* a = &p0;
  const Vertex* b = &p1;
  const Vertex* c = &p2;
  // Three swaps order the corners by height, leaving a lowest, b in the middle and c highest. The
  // attributes are still set up from p0 to p2, so the reordering does not affect them.
  if (b->y < a->y) std::swap(a, b);
  if (c->y < b->y) std::swap(b, c);
  if (b->y < a->y) std::swap(a, b);

  // Rows whose centre lies in [a.y, c.y), the same half-open rule as for spans. Heights 2.0 to 4.5
  // give rows 2 and 3; the centre 4.5 belongs to the triangle above.
  int yBegin = std::max(clip.y0, CeilToInt(a->y - 0.5f));
  int yEnd = std::min(clip.y1, CeilToInt(c->y - 0.5f));
  if (yBegin >= yEnd) return;

  // Twice the signed area. Zero means the corners lie on a line; the sign is not tested, so both
  // windings are drawn.
  const float det = (p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y);
  if (det == 0.0f || !std::isfinite(det)) return;

  // Spans row by row: the lower half between the long edge and a→b, the
  // upper half between the long edge and b→c.
  const Edge longEdge(*a, *c), lowEdge(*a, *b), highEdge(*b, *c);
  // The long edge runs from a to c; comparing it with b at b's height tells which side it takes in
  // both halves.
  const bool longLeft = longEdge.At(b->y) < b->x;
  const int yMid = std::clamp(CeilToInt(b->y - 0.5f), yBegin, yEnd);
  // When the whole triangle lies between the clip's sides, the per-row clamping in Span is
  // skipped.
  const bool xInside = minX >= static_cast<float>(clip.x0) && maxX <= static_cast<float>(clip.x1);
  const float clipX0 = static_cast<float>(clip.x0), clipX1 = static_cast<float>(clip.x1);
  auto forEachSpan = [&](auto&& fn) {
    auto half = [&](const Edge& shortEdge, int y0, int y1) {
      const Edge& left = longLeft ? longEdge : shortEdge;
      const Edge& right = longLeft ? shortEdge : longEdge;
      for (int y = y0; y < y1; ++y) {
        // A row's span depends on its own centre and not on where the clip starts vertically.
        // Drawing in bands therefore covers the same pixels as drawing in one go.
        const float yc = static_cast<float>(y) + 0.5f;
        const float xl = left.At(yc), xr = right.At(yc);
        int x0, x1;
        if (xInside) {
          x0 = CeilInRange(xl - 0.5f);
          x1 = CeilInRange(xr - 0.5f);
        } else {
          Span(xl, xr, clipX0, clipX1, x0, x1);
        }
        if (x0 < x1) fn(y, yc, x0, x1);
      }
    };
    half(lowEdge, yBegin, yMid);
    half(highEdge, yMid, yEnd);
  };

  // Solid triangles leave here before the colour and texture planes are set up. Their colour is
  // packed once and reused for the rows.
  const bool flatColor = !tex && p0.color == p1.color && p0.color == p2.color;
  if (flatColor) {
    const std::uint32_t packed = PackColor(p0.color);
    const std::uint32_t alpha = packed >> 24;
    if (blend == Blend::Alpha && alpha == 0u) return;  // fully transparent: nothing to draw
    if (blend == Blend::Replace || alpha == 255u) {
      forEachSpan([&](int y, float, int x0, int x1) { FillSpanOpaque(s.Row(y), x0, x1, packed); });
    } else {
      std::uint32_t pmRB = 0, pmAG = 0, inv = 0;
      Premultiply(packed, pmRB, pmAG, inv);
      forEachSpan([&](int y, float, int x0, int x1) { FillSpanBlend(s.Row(y), x0, x1, pmRB, pmAG, inv); });
    }
    return;
  }

  const Vertex tri[3] = {p0, p1, p2};
  const float invDet = 1.0f / det;
  Plane pr, pg, pb, pa, pu, pv;
  // Colours are scaled to 0..255 before interpolation, so ToByte needs to round and clamp but not
  // multiply.
  pr.Setup(tri, tri[0].color.r * 255.0f, tri[1].color.r * 255.0f, tri[2].color.r * 255.0f, invDet);
  pg.Setup(tri, tri[0].color.g * 255.0f, tri[1].color.g * 255.0f, tri[2].color.g * 255.0f, invDet);
  pb.Setup(tri, tri[0].color.b * 255.0f, tri[1].color.b * 255.0f, tri[2].color.b * 255.0f, invDet);
  pa.Setup(tri, tri[0].color.a * 255.0f, tri[1].color.a * 255.0f, tri[2].color.a * 255.0f, invDet);
  if (tex) {
    pu.Setup(tri, tri[0].u, tri[1].u, tri[2].u, invDet);
    pv.Setup(tri, tri[0].v, tri[1].v, tri[2].v, invDet);
  }
  // Constant colour and v constant along rows (axis-aligned quads): the span
  // loop above, with the row of texels looked up once.
  if (tex && tex->pixels && tex->width > 0 && tex->height > 0 && pv.dx == 0.0f && std::isfinite(invDet) &&
      p0.color == p1.color && p0.color == p2.color) {
    const std::uint32_t packed = PackColor(p0.color);
    // White opaque vertices let the texel through unchanged, which saves four multiplications per
    // run or pixel.
    const TexMode mode =
        tex->alphaOnly ? TexMode::AlphaOnly : (packed == 0xFFFFFFFFu ? TexMode::Texel : TexMode::Tinted);
    Modulate m{packed & 0xFFu, (packed >> 8) & 0xFFu, (packed >> 16) & 0xFFu, packed >> 24, mode, blend};
    if (blend == Blend::Alpha && m.ca == 0u) return;  // fully transparent
    forEachSpan([&](int y, float yc, int x0, int x1) {
      const float xc = static_cast<float>(x0) + 0.5f;
      TexturedSpanConstV(s.Row(y), x0, x1, pu.At(xc, yc), pu.dx, pv.At(xc, yc), *tex, m);
    });
    return;
  }
  forEachSpan([&](int y, float yc, int x0, int x1) {
    std::uint32_t* row = s.Row(y);
    const float xc = static_cast<float>(x0) + 0.5f;
    // Planes are evaluated at the centre of the span's first pixel and then advanced by their x
    // slope, so a pixel costs additions instead of a full evaluation.
    float r = pr.At(xc, yc), g = pg.At(xc, yc), bl = pb.At(xc, yc), al = pa.At(xc, yc);
    float u = tex ? pu.At(xc, yc) : 0.0f, v = tex ? pv.At(xc, yc) : 0.0f;
    for (int x = x0; x < x1; ++x) {
      std::uint32_t cr = static_cast<std::uint32_t>(ToByte(r)), cg = static_cast<std::uint32_t>(ToByte(g)),
                    cb = static_cast<std::uint32_t>(ToByte(bl)), ca = static_cast<std::uint32_t>(ToByte(al));
      if (tex) {
        const std::uint32_t t = tex->Sample(u, v);
        if (tex->alphaOnly) {
          ca = Mul255(ca, t >> 24);
        } else {
          cr = Mul255(cr, t & 0xFFu);
          cg = Mul255(cg, (t >> 8) & 0xFFu);
          cb = Mul255(cb, (t >> 16) & 0xFFu);
          ca = Mul255(ca, t >> 24);
        }
        u += pu.dx;
        v += pv.dx;
      }
      PutPixel(row[x], Pack(static_cast<int>(cr), static_cast<int>(cg), static_cast<int>(cb), static_cast<int>(ca)),
               blend);
      r += pr.dx;
      g += pg.dx;
      bl += pb.dx;
      al += pa.dx;
    }
  });
}

}  // namespace

// Rectangles that do not meet give crossed edges; callers test Empty before using the result.
IntRect IntRect::Intersect(const IntRect& o) const {
  return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

void Surface::Resize(int width, int height) {
  m_width = std::max(0, width);
  m_height = std::max(0, height);
  // Clears to transparent black, so the former contents are lost. The widening cast comes first,
  // so large sizes do not overflow int.
  m_pixels.assign(static_cast<std::size_t>(m_width) * m_height, 0u);
}

// Overwrites without blending, alpha included, and clips to the surface.
void Surface::Fill(const IntRect& rect, Color32 color) {
  const IntRect r = rect.Intersect(Bounds());
  if (r.Empty()) return;
  const std::uint32_t p = color.Packed();
  for (int y = r.y0; y < r.y1; ++y) std::fill(Row(y) + r.x0, Row(y) + r.x1, p);
}

std::uint32_t Sampler::Sample(float u, float v) const {
  // Opaque white is neutral when multiplied, so geometry without texels keeps its vertex colours.
  if (!pixels || width <= 0 || height <= 0) return 0xFFFFFFFFu;
  if (!bilinear) {
    const int x = WrapIndex(FloorToInt(u * static_cast<float>(width)), width, repeatU);
    const int y = WrapIndex(FloorToInt(v * static_cast<float>(height)), height, repeatV);
    return pixels[static_cast<std::size_t>(y) * width + x];
  }
  const float fx = u * static_cast<float>(width) - 0.5f;
  const float fy = v * static_cast<float>(height) - 0.5f;
  const int ix = FloorToInt(fx), iy = FloorToInt(fy);
  // Weights run from 0 to 256; the clamp takes in a fraction that float rounding or SafeRange has
  // pushed outside 0..1.
  const std::uint32_t wx = static_cast<std::uint32_t>(std::clamp((fx - static_cast<float>(ix)) * 256.0f, 0.0f, 256.0f));
  const std::uint32_t wy = static_cast<std::uint32_t>(std::clamp((fy - static_cast<float>(iy)) * 256.0f, 0.0f, 256.0f));
  // The second column and row are wrapped on their own, so with repeat the last texel blends into
  // the first, and without it into itself.
  const int x0 = WrapIndex(ix, width, repeatU), x1 = WrapIndex(ix + 1, width, repeatU);
  const int y0 = WrapIndex(iy, height, repeatV), y1 = WrapIndex(iy + 1, height, repeatV);
  const std::uint32_t* r0 = pixels + static_cast<std::size_t>(y0) * width;
  const std::uint32_t* r1 = pixels + static_cast<std::size_t>(y1) * width;
  return Bilinear4(r0[x0], r0[x1], r1[x0], r1[x1], wx, wy);
}

std::uint32_t BlendOver(std::uint32_t dst, std::uint32_t src) {
  PutPixel(dst, src, Blend::Alpha);
  return dst;
}

namespace {

// `clip` already inside the surface and not empty.
void DrawClipped(Surface& surface, std::span<const Vertex> vertices, std::span<const std::uint32_t> indices,
                 const IntRect& clip, const Sampler* texture, Blend blend) {
  // No indices means consecutive vertex triples. In both forms a leftover of one or two entries is
  // ignored.
  if (indices.empty()) {
    for (std::size_t i = 0; i + 2 < vertices.size(); i += 3)
      DrawTriangle(surface, vertices[i], vertices[i + 1], vertices[i + 2], clip, texture, blend);
    return;
  }
  const std::size_t n = vertices.size();
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    const std::uint32_t i0 = indices[i], i1 = indices[i + 1], i2 = indices[i + 2];
    // A triangle with an index past the vertices is skipped and the rest are still drawn.
    if (i0 >= n || i1 >= n || i2 >= n) continue;
    DrawTriangle(surface, vertices[i0], vertices[i1], vertices[i2], clip, texture, blend);
  }
}

// The runs that reach into `clip` (inside the surface, not empty).
void DrawRuns(Surface& surface, std::span<const Vertex> vertices, std::span<const std::uint32_t> indices,
              std::span<const PreparedTriangles::Run> runs, const IntRect& clip, const Sampler* texture, Blend blend) {
  for (const PreparedTriangles::Run& run : runs) {
    // Compares the run's box with the clip, so a band skips whole groups of triangles without
    // looking at their vertices.
    if (run.y1 <= clip.y0 || run.y0 >= clip.y1 || run.x1 <= clip.x0 || run.x0 >= clip.x1) continue;
    if (indices.empty())
      DrawClipped(surface, vertices.subspan(3 * run.firstTriangle, 3 * run.triangleCount), {}, clip, texture, blend);
    else
      DrawClipped(surface, vertices, indices.subspan(3 * run.firstTriangle, 3 * run.triangleCount), clip, texture,
                  blend);
  }
}

// Below this many pixels a list is drawn on the calling thread alone.
constexpr std::int64_t kSplitArea = 128 * 1024;
// A target of 1080 rows makes 17 bands, the last with 56 rows.
constexpr int kBandRows = 64;

// Lists of this thread that hold recorded calls. Flush removes a list from the calling thread's
// entry, so recording and flushing belong on the same thread.
thread_local std::vector<DrawList*> t_pending;

// Whether the process may run on more than one processor: on one, bands
// drawn by helpers only add switches between threads.
bool SeveralProcessors() {
  static const bool several = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    // If the affinity cannot be read, several processors are assumed. The answer is worked out
    // once per process.
    if (sched_getaffinity(0, sizeof set, &set) != 0) return true;
    return CPU_COUNT(&set) > 1;
  }();
  return several;
}

}  // namespace

void DrawTriangles(Surface& surface, std::span<const Vertex> vertices, std::span<const std::uint32_t> indices,
                   const DrawParams& params) {
  const IntRect clip = params.clip.Intersect(surface.Bounds());
  if (clip.Empty()) return;
  DrawClipped(surface, vertices, indices, clip, params.texture, params.blend);
}

// Buffers passed from one list to the next on a thread, so a new list starts with the capacity of
// an earlier one. A list created while another is alive finds this empty and allocates its own.
thread_local DrawList::Storage DrawList::s_spare;

DrawList::DrawList(Surface& target, ThreadPool* pool) : m_target(target), m_pool(pool) { std::swap(m_store, s_spare); }

DrawList::~DrawList() {
  // Calls still recorded are drawn here, so the target and the pool must outlive the list.
  // Flushing also empties the buffers before they are handed on; the larger set is kept as the
  // spare.
  Flush();
  if (m_store.vertices.capacity() >= s_spare.vertices.capacity()) std::swap(m_store, s_spare);
}

// Groups triangles into runs of up to kRunTriangles and records a pixel box for each, in drawing
// order. Triangles with bad indices or non-finite corners do not widen the box but stay in the
// run, as DrawClipped and DrawTriangle skip them again. Returns the clipped box around the runs
// that were kept, or an empty rectangle if there are none.
IntRect PreparedTriangles::AppendRuns(std::span<const Vertex> vertices, std::span<const std::uint32_t> indices,
                                      const IntRect& clip, std::size_t first, std::size_t count,
                                      std::vector<Run>& out) {
  const std::size_t n = vertices.size();
  const std::size_t end = first + count;
  float allX0 = 0, allY0 = 0, allX1 = 0, allY1 = 0;
  bool any = false;
  for (std::size_t t0 = first; t0 < end; t0 += kRunTriangles) {
    const std::size_t t1 = std::min(end, t0 + kRunTriangles);
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool seen = false;
    for (std::size_t t = t0; t < t1; ++t) {
      std::size_t i[3] = {3 * t, 3 * t + 1, 3 * t + 2};
      if (!indices.empty()) {
        i[0] = indices[i[0]], i[1] = indices[i[1]], i[2] = indices[i[2]];
        if (i[0] >= n || i[1] >= n || i[2] >= n) continue;
      }
      const Vertex &p = vertices[i[0]], &q = vertices[i[1]], &r = vertices[i[2]];
      if (!(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(q.x) && std::isfinite(q.y) &&
            std::isfinite(r.x) && std::isfinite(r.y)))
        continue;
      const float tx0 = std::min({p.x, q.x, r.x}), tx1 = std::max({p.x, q.x, r.x});
      const float ty0 = std::min({p.y, q.y, r.y}), ty1 = std::max({p.y, q.y, r.y});
      if (!seen) {
        x0 = tx0, x1 = tx1, y0 = ty0, y1 = ty1;
        seen = true;
      } else {
        x0 = std::min(x0, tx0), x1 = std::max(x1, tx1), y0 = std::min(y0, ty0), y1 = std::max(y1, ty1);
      }
    }
    if (!seen) continue;
    // One pixel of margin on each side covers rounding in the edge arithmetic: heights 10.3 to
    // 12.6 give rows 9 up to, not including, 14.
    const int cy0 = std::max(clip.y0, FloorToInt(y0) - 1), cy1 = std::min(clip.y1, CeilToInt(y1) + 1);
    const int cx0 = std::max(clip.x0, FloorToInt(x0) - 1), cx1 = std::min(clip.x1, CeilToInt(x1) + 1);
    // Runs outside the clip are not stored, so prepared triangles can later be drawn just within
    // the clip they were prepared for.
    if (cy0 >= cy1 || cx0 >= cx1) continue;
    out.push_back({static_cast<std::uint32_t>(t0), static_cast<std::uint32_t>(t1 - t0), cx0, cy0, cx1, cy1});
    if (!any) {
      allX0 = x0, allX1 = x1, allY0 = y0, allY1 = y1;
      any = true;
    } else {
      allX0 = std::min(allX0, x0), allX1 = std::max(allX1, x1), allY0 = std::min(allY0, y0), allY1 = std::max(allY1, y1);
    }
  }
  if (!any) return {};
  return clip.Intersect({FloorToInt(allX0) - 1, FloorToInt(allY0) - 1, CeilToInt(allX1) + 1, CeilToInt(allY1) + 1});
}

// Needs the vertices and indices in place first, since runs refer to them by triangle number. The
// first box replaces the empty bounds; merging with it would stretch them to its coordinates.
void PreparedTriangles::AddRuns(const IntRect& clip, std::size_t first, std::size_t count) {
  const IntRect b = AppendRuns(vertices, indices, clip, first, count, runs);
  if (b.Empty()) return;
  bounds = bounds.Empty() ? b
                          : IntRect{std::min(bounds.x0, b.x0), std::min(bounds.y0, b.y0), std::max(bounds.x1, b.x1),
                                    std::max(bounds.y1, b.y1)};
}

void DrawPrepared(Surface& surface, const PreparedTriangles& triangles, const DrawParams& params) {
  const IntRect clip = params.clip.Intersect(surface.Bounds()).Intersect(triangles.bounds);
  if (clip.Empty()) return;
  DrawRuns(surface, triangles.vertices, triangles.indices, triangles.runs, clip, params.texture, params.blend);
}

// Copies the vertices and indices, so the caller may reuse its buffers at once. The sampler is
// copied too, but it merely points at its pixels; keep holds on to their owner until the flush.
void DrawList::Add(std::span<const Vertex> vertices, std::span<const std::uint32_t> indices, const DrawParams& params,
                   std::shared_ptr<const void> keep) {
  IntRect clip = params.clip.Intersect(m_target.Bounds());
  if (clip.Empty()) return;
  const std::size_t n = vertices.size();
  const std::size_t triangles = indices.empty() ? n / 3 : indices.size() / 3;
  if (triangles == 0) return;
  const auto firstRun = static_cast<std::uint32_t>(m_store.runs.size());
  // From here the clip is the box of what is really drawn, which also gives Record a closer
  // estimate of the area.
  clip = PreparedTriangles::AppendRuns(vertices, indices, clip, 0, triangles, m_store.runs);
  if (clip.Empty()) {
    m_store.runs.resize(firstRun);
    return;
  }
  Command c{clip,
            static_cast<std::uint32_t>(m_store.vertices.size()),
            static_cast<std::uint32_t>(n),
            static_cast<std::uint32_t>(m_store.indices.size()),
            static_cast<std::uint32_t>(indices.size()),
            firstRun,
            static_cast<std::uint32_t>(m_store.runs.size()) - firstRun,
            params.texture != nullptr,
            params.texture ? *params.texture : Sampler{},
            params.blend,
            std::move(keep),
            nullptr};
  m_store.vertices.insert(m_store.vertices.end(), vertices.begin(), vertices.end());
  m_store.indices.insert(m_store.indices.end(), indices.begin(), indices.end());
  Record(std::move(c));
}

// Shares the geometry instead of copying it, so the offsets are zero and DrawBand reads from the
// prepared object. That object must stay unchanged until the flush.
void DrawList::AddPrepared(std::shared_ptr<const PreparedTriangles> triangles, const DrawParams& params,
                           std::shared_ptr<const void> keep) {
  if (!triangles || triangles->runs.empty()) return;
  const IntRect clip = params.clip.Intersect(m_target.Bounds()).Intersect(triangles->bounds);
  if (clip.Empty()) return;
  Command c{clip,
            0,
            0,
            0,
            0,
            0,
            0,
            params.texture != nullptr,
            params.texture ? *params.texture : Sampler{},
            params.blend,
            std::move(keep),
            std::move(triangles)};
  Record(std::move(c));
}

void DrawList::Record(Command c) {
  if (m_store.commands.empty()) t_pending.push_back(this);  // pending while it holds calls
  // Sums clip boxes, so overlapping calls count repeatedly, as they cost repeatedly. One box of
  // 512 by 256 already reaches kSplitArea.
  m_area += static_cast<std::int64_t>(c.clip.x1 - c.clip.x0) * (c.clip.y1 - c.clip.y0);
  m_store.commands.push_back(std::move(c));
}

// Draws the recorded calls, in order, on rows y0 up to y1. It reads the shared lists and writes
// inside its own rows, so threads can work on different bands without locks.
void DrawList::DrawBand(int y0, int y1) const {
  const std::span<const Vertex> allVertices(m_store.vertices);
  const std::span<const std::uint32_t> allIndices(m_store.indices);
  const std::span<const PreparedTriangles::Run> allRuns(m_store.runs);
  for (const Command& c : m_store.commands) {
    const IntRect clip{c.clip.x0, std::max(c.clip.y0, y0), c.clip.x1, std::min(c.clip.y1, y1)};
    if (clip.Empty()) continue;
    const Sampler* texture = c.hasTexture ? &c.sampler : nullptr;
    if (c.prepared)
      DrawRuns(m_target, c.prepared->vertices, c.prepared->indices, c.prepared->runs, clip, texture, c.blend);
    else
      DrawRuns(m_target, allVertices.subspan(c.firstVertex, c.vertexCount),
               allIndices.subspan(c.firstIndex, c.indexCount), allRuns.subspan(c.firstRun, c.runCount), clip,
               texture, c.blend);
  }
}

namespace {

// Bands handed out one at a time to whoever asks next: the caller and the
// workers that start in time. A worker that starts late finds none left.
struct BandRun {
  std::function<void(int)> draw;
  int count = 0;
  std::atomic<int> next{0};
  std::atomic<int> done{0};

  void Work() {
    // Taking a number claims that band for one thread. A worker that starts after the last band
    // gets a number past count and leaves without calling draw, which may by then refer to a list
    // that is gone.
    for (int b; (b = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
      draw(b);
      // The release half publishes the band's pixels to the thread waiting in Flush. Whoever
      // finishes the last band wakes it.
      if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == count) done.notify_all();
    }
  }
};

}  // namespace

void DrawList::Flush() {
  if (m_store.commands.empty()) return;
  // Taken off the pending list first, so FlushPendingDraws does not meet this list again.
  std::erase(t_pending, this);
  const int height = m_target.height();
  const int bands = (height + kBandRows - 1) / kBandRows;
  const unsigned helpers = m_pool && !m_pool->IsWorkerThread() && m_area >= kSplitArea && bands > 1 &&
                                   SeveralProcessors()
                               ? std::min<unsigned>(m_pool->Size(), static_cast<unsigned>(bands - 1))
                               : 0u;
  if (helpers == 0) {
    DrawBand(0, height);
  } else {
    // Shared ownership: a helper may start after this function has returned and still needs the
    // counters.
    auto run = std::make_shared<BandRun>();
    run->count = bands;
    run->draw = [this, height](int b) { DrawBand(b * kBandRows, std::min(height, (b + 1) * kBandRows)); };
    for (unsigned i = 0; i < helpers; ++i) m_pool->Submit([run] { run->Work(); });
    // The caller works through the bands itself, so the drawing finishes even if no helper gets to
    // start.
    run->Work();
    // Bands claimed by helpers may still be running; the lists must not be cleared before those
    // are done.
    for (int d; (d = run->done.load(std::memory_order_acquire)) < bands;) run->done.wait(d);
  }
  // Clearing keeps the capacity for the next calls and lets go of the owners held by the commands.
  m_store.commands.clear();
  m_store.vertices.clear();
  m_store.indices.clear();
  m_store.runs.clear();
  m_area = 0;
}

void FlushPendingDraws() {
  while (!t_pending.empty()) t_pending.front()->Flush();
}

// Stretches part of a texture over a rectangle, replacing the pixels without blending. Passing u0
// greater than u1 mirrors it.
void BlitRect(Surface& dst, const IntRect& dstRect, const Sampler& src, float u0, float v0, float u1, float v1) {
  const IntRect r = dstRect.Intersect(dst.Bounds());
  // Testing dstRect as well keeps the divisions below from meeting a zero width or height.
  if (r.Empty() || dstRect.Empty()) return;
  const float w = static_cast<float>(dstRect.x1 - dstRect.x0);
  const float h = static_cast<float>(dstRect.y1 - dstRect.y0);
  const float du = (u1 - u0) / w, dv = (v1 - v0) / h;
  for (int y = r.y0; y < r.y1; ++y) {
    const float v = v0 + (static_cast<float>(y - dstRect.y0) + 0.5f) * dv;
    std::uint32_t* row = dst.Row(y);
    for (int x = r.x0; x < r.x1; ++x) {
      // Measured from the unclipped rectangle, so cutting off part of it does not shift the image.
      // Four pixels across 0..1 sample at 0.125, 0.375, 0.625 and 0.875.
      const float u = u0 + (static_cast<float>(x - dstRect.x0) + 0.5f) * du;
      row[x] = src.Sample(u, v);
    }
  }
}

}  // namespace engine::raster
