// The rasteriser's textured quads: the span path must give what sampling
// every pixel centre gives, and a quad must cover each pixel exactly once.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/detail/raster.h"
#include "engine/thread_pool.h"

namespace {

using engine::Color;
using engine::raster::Blend;
using engine::raster::DrawParams;
using engine::raster::Sampler;
using engine::raster::Surface;
using engine::raster::Vertex;

// A texture with no two neighbours alike, partly transparent.
std::vector<std::uint32_t> Pattern(int w, int h) {
  std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t r = (x * 37 + y * 11) & 0xFF, g = (x * 5 + y * 53) & 0xFF, b = (x * y * 7) & 0xFF;
      const std::uint32_t a = (x + y) % 3 == 0 ? 255u : ((x * 29 + y * 17) & 0xFF);
      px[static_cast<std::size_t>(y) * w + x] = r | (g << 8) | (b << 16) | (a << 24);
    }
  return px;
}

int Channel(std::uint32_t p, int c) { return static_cast<int>((p >> (8 * c)) & 0xFFu); }

struct Quad {
  float x0, y0, x1, y1;  // pixels
  float u0, v0, u1, v1;
};

void DrawQuad(Surface& s, const Quad& q, const Sampler* tex, Color color, Blend blend) {
  const Vertex v[4] = {{q.x0, q.y0, q.u0, q.v0, color},
                       {q.x1, q.y0, q.u1, q.v0, color},
                       {q.x1, q.y1, q.u1, q.v1, color},
                       {q.x0, q.y1, q.u0, q.v1, color}};
  const std::uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
  DrawParams params;
  params.clip = s.Bounds();
  params.texture = tex;
  params.blend = blend;
  engine::raster::DrawTriangles(s, v, idx, params);
}

TEST(RasterTexturedQuad, MatchesSamplingEachPixelCentre) {
  const int tw = 16, th = 12;
  const auto pixels = Pattern(tw, th);
  struct Case {
    const char* name;
    Quad quad;
    bool bilinear, repeat, alphaOnly;
    Color color;
    int tolerance;  // float rounding of u and v may move a bilinear weight by 1/256
  };
  const Case cases[] = {
      {"one to one", {3, 5, 19, 17, 0, 0, 1, 1}, true, false, false, Color::white(), 1},
      {"magnified, clamped", {0.3f, 1.7f, 61.2f, 47.9f, 0, 0, 1, 1}, true, false, false, Color::white(), 1},
      {"magnified, repeated past the edges", {2, 2, 60, 40, -0.7f, -0.3f, 2.4f, 1.6f}, true, true, false,
       Color::white(), 1},
      {"minified", {5, 5, 12, 10, 0, 0, 1, 1}, true, false, false, Color::white(), 1},
      {"mirrored in u", {4, 4, 50, 30, 1, 0, 0, 1}, true, false, false, Color::white(), 1},
      {"nearest, repeated", {1, 3, 57, 44, -1.2f, 0.1f, 1.9f, 2.2f}, false, true, false, Color::white(), 0},
      {"nearest, one to one", {8, 8, 24, 20, 0, 0, 1, 1}, false, false, false, Color::white(), 0},
      {"tinted", {0, 0, 40, 33, 0, 0, 1, 1}, true, false, false, Color(0.5f, 0.8f, 0.2f, 0.7f), 1},
      {"glyph mask", {0, 0, 40, 33, 0, 0, 1, 1}, true, false, true, Color(0.1f, 0.3f, 0.9f, 1), 1},
  };
  for (const Case& c : cases) {
    for (Blend blend : {Blend::Replace, Blend::Alpha}) {
      SCOPED_TRACE(std::string(c.name) + (blend == Blend::Replace ? " (replace)" : " (alpha)"));
      Sampler tex;
      tex.pixels = pixels.data();
      tex.width = tw;
      tex.height = th;
      tex.bilinear = c.bilinear;
      tex.repeatU = tex.repeatV = c.repeat;
      tex.alphaOnly = c.alphaOnly;
      const std::uint32_t background = 0xFF336699u;
      Surface got(64, 50), want(64, 50);
      got.Fill(engine::Color32::FromPacked(background));
      want.Fill(engine::Color32::FromPacked(background));
      DrawQuad(got, c.quad, &tex, c.color, blend);

      // Each pixel whose centre lies in the quad, sampled on its own.
      const Quad& q = c.quad;
      const std::uint32_t cr = static_cast<std::uint32_t>(std::lround(c.color.r * 255)),
                          cg = static_cast<std::uint32_t>(std::lround(c.color.g * 255)),
                          cb = static_cast<std::uint32_t>(std::lround(c.color.b * 255)),
                          ca = static_cast<std::uint32_t>(std::lround(c.color.a * 255));
      auto mul = [](std::uint32_t a, std::uint32_t b) { return (a * b + 127) / 255; };
      for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x) {
          const float px = x + 0.5f, py = y + 0.5f;
          if (!(px >= q.x0 && px < q.x1 && py >= q.y0 && py < q.y1)) continue;
          const float u = q.u0 + (px - q.x0) / (q.x1 - q.x0) * (q.u1 - q.u0);
          const float v = q.v0 + (py - q.y0) / (q.y1 - q.y0) * (q.v1 - q.v0);
          const std::uint32_t t = tex.Sample(u, v);
          std::uint32_t src;
          if (c.alphaOnly)
            src = cr | (cg << 8) | (cb << 16) | (mul(ca, t >> 24) << 24);
          else
            src = mul(cr, t & 0xFF) | (mul(cg, (t >> 8) & 0xFF) << 8) | (mul(cb, (t >> 16) & 0xFF) << 16) |
                  (mul(ca, t >> 24) << 24);
          want.Row(y)[x] = blend == Blend::Replace ? src : engine::raster::BlendOver(want.Row(y)[x], src);
        }
      int worst = 0, wx = -1, wy = -1;
      for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
          for (int ch = 0; ch < 4; ++ch) {
            const int e = std::abs(Channel(got.Row(y)[x], ch) - Channel(want.Row(y)[x], ch));
            if (e > worst) worst = e, wx = x, wy = y;
          }
      // Blending rounds once more on top of a sample that may be off by one.
      EXPECT_LE(worst, c.tolerance + (blend == Blend::Alpha && c.tolerance > 0 ? 1 : 0))
          << "at " << wx << ", " << wy;
    }
  }
}

TEST(RasterTexturedQuad, NeighbouringQuadsShareTheirEdgeWithoutOverlapOrGap) {
  // Half-transparent quads side by side and on top of each other, at
  // fractional positions: a pixel drawn twice would be darker, a gap white.
  std::vector<std::uint32_t> texel(4, 0x80000000u);  // black at half alpha
  Sampler tex;
  tex.pixels = texel.data();
  tex.width = tex.height = 2;
  Surface s(64, 64);
  s.Fill(engine::Color32(255, 255, 255, 255));
  const float xs[] = {0.0f, 10.3f, 21.5f, 33.7f, 64.0f}, ys[] = {0.0f, 12.6f, 30.5f, 64.0f};
  for (int i = 0; i + 1 < 5; ++i)
    for (int j = 0; j + 1 < 4; ++j)
      DrawQuad(s, {xs[i], ys[j], xs[i + 1], ys[j + 1], 0, 0, 1, 1}, &tex, Color::white(), Blend::Alpha);
  const std::uint32_t once = engine::raster::BlendOver(0xFFFFFFFFu, 0x80000000u);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(s.Row(y)[x], once) << x << ", " << y;
}

}  // namespace

namespace {

// A frame's worth of draws: opaque and translucent fills, gradients, textured
// and glyph-like quads, clips, replaced pixels, and triangles partly off the
// surface, overlapping so that the order shows.
struct Recorded {
  std::vector<std::vector<Vertex>> vertices;
  std::vector<std::vector<std::uint32_t>> indices;
  std::vector<DrawParams> params;
};

Recorded AFrameOfDraws(int w, int h, const Sampler* texture, const Sampler* glyphs) {
  Recorded r;
  std::uint32_t seed = 12345;
  auto next = [&seed](float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
  };
  for (int i = 0; i < 80; ++i) {
    const float x0 = next(-60, static_cast<float>(w)), y0 = next(-60, static_cast<float>(h));
    const float x1 = x0 + next(4, 300), y1 = y0 + next(4, 260);
    const Color c{next(0, 1), next(0, 1), next(0, 1), i % 3 == 0 ? 1.0f : next(0.1f, 0.9f)};
    DrawParams p;
    p.clip = i % 5 == 0 ? engine::raster::IntRect{static_cast<int>(x0) + 7, static_cast<int>(y0) + 9, w - 20, h - 30}
                        : engine::raster::IntRect{0, 0, w, h};
    p.blend = i % 17 == 0 ? Blend::Replace : Blend::Alpha;
    if (i % 4 == 1) p.texture = texture;
    if (i % 4 == 2) p.texture = glyphs;
    std::vector<Vertex> v = {{x0, y0, 0, 0, c}, {x1, y0, 1, 0, c}, {x1, y1, 1, 1, c}, {x0, y1, 0, 1, c}};
    if (i % 7 == 3) v[2].color = Color{1, 1, 1, 0.5f};  // a gradient
    if (i % 11 == 5) v[1].x += 90;                       // not axis-aligned
    r.vertices.push_back(std::move(v));
    r.indices.push_back(i % 9 == 4 ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3});
    r.params.push_back(p);
  }
  // A large mesh in many runs of triangles, top to bottom, with a bad index
  // and a vertex that is not a number among them.
  std::vector<Vertex> strip;
  std::vector<std::uint32_t> idx;
  for (int row = 0; row <= 150; ++row) {
    const float y = static_cast<float>(row) * static_cast<float>(h) / 150.0f;
    const Color c{next(0, 1), next(0, 1), next(0, 1), 0.6f};
    strip.push_back({next(0, 80), y, 0, 0, c});
    strip.push_back({next(static_cast<float>(w) - 80, static_cast<float>(w)), y, 1, 1, c});
  }
  for (std::uint32_t k = 0; k + 3 < strip.size(); k += 2) idx.insert(idx.end(), {k, k + 1, k + 2, k + 1, k + 3, k + 2});
  strip[57].y = std::nanf("");
  idx[100] = 100000;
  r.vertices.push_back(strip);
  r.indices.push_back(idx);
  r.params.push_back({{0, 0, w, h}, texture, Blend::Alpha});
  return r;
}

}  // namespace

TEST(RasterDrawList, DrawsInBandsExactlyWhatDrawingEachCallInOrderDraws) {
  const int w = 640, h = 480;  // large enough to be split
  const auto texels = Pattern(16, 12);
  Sampler texture{texels.data(), 16, 12};
  Sampler glyphs{texels.data(), 16, 12};
  glyphs.bilinear = false;
  glyphs.alphaOnly = true;
  const Recorded frame = AFrameOfDraws(w, h, &texture, &glyphs);

  Surface expected(w, h);
  expected.Fill(engine::Color32(20, 40, 60, 255));
  for (std::size_t i = 0; i < frame.params.size(); ++i)
    engine::raster::DrawTriangles(expected, frame.vertices[i], frame.indices[i], frame.params[i]);

  engine::ThreadPool pool(4);
  for (engine::ThreadPool* p : {&pool, static_cast<engine::ThreadPool*>(nullptr)}) {
    SCOPED_TRACE(p ? "on the pool" : "on one thread");
    Surface actual(w, h);
    actual.Fill(engine::Color32(20, 40, 60, 255));
    {
      engine::raster::DrawList list(actual, p);
      for (std::size_t i = 0; i < frame.params.size(); ++i) list.Add(frame.vertices[i], frame.indices[i], frame.params[i]);
      EXPECT_FALSE(list.empty());
      // Nothing is drawn until the list is flushed.
      for (std::size_t i = 0; i < actual.size(); ++i)
        ASSERT_EQ(actual.data()[i], engine::Color32(20, 40, 60, 255).Packed());
      engine::raster::FlushPendingDraws();
      EXPECT_TRUE(list.empty());
    }
    int differing = 0;
    for (std::size_t i = 0; i < actual.size(); ++i) differing += actual.data()[i] != expected.data()[i];
    EXPECT_EQ(differing, 0);
  }
}

TEST(RasterSampler, BilinearWeighsEachChannelOnItsOwnAtTheExtremes) {
  // Four texels whose channels sit at 0 and 255 in every mix, read at
  // fractions that give the largest weights: no channel may carry into its
  // neighbour. Expected: per channel (Σ c·w + 32768) >> 16.
  const std::uint32_t texels[] = {0xFF00FF00u, 0x00FF00FFu, 0xFFFFFFFFu, 0x01FE7F80u};
  Sampler s{texels, 2, 2};
  for (const float fx : {0.004f, 0.25f, 0.5f, 0.75f, 0.996f})
    for (const float fy : {0.004f, 0.33f, 0.5f, 0.996f}) {
      const std::uint32_t wx = static_cast<std::uint32_t>(fx * 256.0f), wy = static_cast<std::uint32_t>(fy * 256.0f);
      const std::uint32_t w[4] = {(256 - wx) * (256 - wy), wx * (256 - wy), (256 - wx) * wy, wx * wy};
      std::uint32_t expected = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        std::uint32_t c = 32768;
        for (int k = 0; k < 4; ++k) c += ((texels[k] >> shift) & 0xFFu) * w[k];
        expected |= (c >> 16) << shift;
      }
      // Texel centres are at 0.25 and 0.75: u = 0.25 + fx / 2 puts the fraction at fx.
      EXPECT_EQ(s.Sample(0.25f + fx / 2, 0.25f + fy / 2), expected) << fx << ", " << fy;
    }
}
