#pragma once
// The software rasteriser every frame, photo and blit goes through.
//
// A `Surface` holds RGBA pixels (r in the low byte of each word), row 0 at
// the bottom, like a texture. Coordinates are pixels with y up; pixel (x, y)
// covers [x, x+1) × [y, y+1) and is drawn when its centre lies inside a
// triangle. Edges follow a left-inclusive, bottom-inclusive rule computed the
// same way for both triangles that share an edge, so a mesh never draws a
// pixel twice and never leaves a gap between its triangles.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/render/color.h"

namespace engine {
class ThreadPool;
}

namespace engine::raster {

// Half-open integer rectangle [x0, x1) × [y0, y1).
struct IntRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
  IntRect Intersect(const IntRect& o) const;
  friend bool operator==(const IntRect&, const IntRect&) = default;
};

class Surface {
 public:
  Surface() = default;
  Surface(int width, int height) { Resize(width, height); }

  // New size; the pixels become transparent black.
  void Resize(int width, int height);
  int width() const { return m_width; }
  int height() const { return m_height; }
  IntRect Bounds() const { return {0, 0, m_width, m_height}; }

  std::uint32_t* Row(int y) { return m_pixels.data() + static_cast<std::size_t>(y) * m_width; }
  const std::uint32_t* Row(int y) const { return m_pixels.data() + static_cast<std::size_t>(y) * m_width; }
  std::uint32_t* data() { return m_pixels.data(); }
  const std::uint32_t* data() const { return m_pixels.data(); }
  std::size_t size() const { return m_pixels.size(); }

  Color32 At(int x, int y) const { return Color32::FromPacked(Row(y)[x]); }
  void Set(int x, int y, Color32 c) { Row(y)[x] = c.Packed(); }

  // Fills the rectangle (clipped to the surface) with a colour, no blending.
  void Fill(const IntRect& rect, Color32 color);
  void Fill(Color32 color) { Fill(Bounds(), color); }

 private:
  int m_width = 0;
  int m_height = 0;
  std::vector<std::uint32_t> m_pixels;
};

// How a texture is read: pixels row 0 bottom, RGBA words.
struct Sampler {
  const std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  bool bilinear = true;
  bool repeatU = false;  // false: clamp
  bool repeatV = false;
  // Only the alpha channel modulates (glyph masks): colour = vertex colour.
  bool alphaOnly = false;

  std::uint32_t Sample(float u, float v) const;
};

struct Vertex {
  float x = 0, y = 0;  // pixels, y up
  float u = 0, v = 0;  // texture coordinates, 0..1 across the texture, v up
  Color color = Color::white();
};

enum class Blend {
  Alpha,    // straight alpha: rgb = src·a + dst·(1−a), alpha = a + dst.a·(1−a)
  Replace,  // writes the source as it is
};

struct DrawParams {
  IntRect clip;                    // drawn only inside (also clipped to the surface)
  const Sampler* texture = nullptr;  // none: vertex colours only
  Blend blend = Blend::Alpha;
};

// Draws triangles (three indices each; a trailing partial triangle and
// out-of-range indices are skipped). With no indices, vertices are taken three
// at a time.
void DrawTriangles(Surface& surface, std::span<const Vertex> vertices, std::span<const std::uint32_t> indices,
                   const DrawParams& params);

// Triangles already in pixels, in runs that carry the pixel box they reach:
// a renderer keeps them from frame to frame while nothing it draws changes.
// Only runs that may draw something inside the clip they were made for are
// listed; a band skips the runs that miss it without looking at their
// triangles.
struct PreparedTriangles {
  struct Run {
    std::uint32_t firstTriangle, triangleCount;
    int x0, y0, x1, y1;  // pixels the run's triangles may reach
  };
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;  // three per triangle
  std::vector<Run> runs;
  IntRect bounds;  // of all runs, inside the clip

  // Appends the runs of kRunTriangles triangles from `first` on (`count` in
  // all) that reach into `clip` (inside the surface), leaving out the
  // triangles that draw nothing (an index out of range, a coordinate that is
  // not finite). With no indices the vertices are taken three at a time.
  void AddRuns(const IntRect& clip, std::size_t first, std::size_t count);
  // The same over any triangles: appends to `out`, returns the box of the
  // runs appended (empty when none).
  static IntRect AppendRuns(std::span<const Vertex> vertices, std::span<const std::uint32_t> indices,
                            const IntRect& clip, std::size_t first, std::size_t count, std::vector<Run>& out);
  std::size_t triangleCount() const { return indices.empty() ? vertices.size() / 3 : indices.size() / 3; }
  void ClearRuns() {
    runs.clear();
    bounds = {};
  }
  static constexpr std::size_t kRunTriangles = 32;
};

// Draws prepared triangles now, inside params.clip.
void DrawPrepared(Surface& surface, const PreparedTriangles& triangles, const DrawParams& params);

// Draw calls recorded for one surface and drawn later, in bands of rows side
// by side on a thread pool. Every band replays all calls in order, clipped to
// its rows, so the pixels are exactly those of drawing the calls one by one.
// What a recorded sampler reads must not change until the list is drawn:
// code that changes texture pixels calls FlushPendingDraws() first.
class DrawList {
 public:
  // `pool` may be null (then one thread draws).
  DrawList(Surface& target, ThreadPool* pool);
  ~DrawList();  // draws what is left
  DrawList(const DrawList&) = delete;
  DrawList& operator=(const DrawList&) = delete;

  // Records DrawTriangles(target, vertices, indices, params); the vertices,
  // indices and sampler are copied, `keep` holds what the sampler reads.
  void Add(std::span<const Vertex> vertices, std::span<const std::uint32_t> indices, const DrawParams& params,
           std::shared_ptr<const void> keep = nullptr);
  // Records prepared triangles without copying them; they must not change
  // until the list is drawn.
  void AddPrepared(std::shared_ptr<const PreparedTriangles> triangles, const DrawParams& params,
                   std::shared_ptr<const void> keep = nullptr);
  bool empty() const { return m_store.commands.empty(); }
  // Draws the recorded calls and empties the list.
  void Flush();

 private:
  struct Command {
    IntRect clip;  // the call's clip, inside the target
    std::uint32_t firstVertex, vertexCount, firstIndex, indexCount;
    std::uint32_t firstRun, runCount;
    bool hasTexture;
    Sampler sampler;
    Blend blend;
    std::shared_ptr<const void> keep;
    std::shared_ptr<const PreparedTriangles> prepared;  // drawn instead of the copied triangles
  };
  struct Storage {
    std::vector<Command> commands;
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<PreparedTriangles::Run> runs;
  };
  void DrawBand(int y0, int y1) const;
  void Record(Command c);

  Surface& m_target;
  ThreadPool* m_pool;
  Storage m_store;
  static thread_local Storage s_spare;  // of an ended list: room for the next
  std::int64_t m_area = 0;  // rough pixel count, to decide whether to split
};

// Draws every draw list of this thread that holds calls, oldest first.
void FlushPendingDraws();

// Resamples `src` over `dstRect` of `dst` (no blending), reading the source
// rectangle [u0, u1] × [v0, v1] in texture coordinates, with the sampler's filter.
void BlitRect(Surface& dst, const IntRect& dstRect, const Sampler& src, float u0, float v0, float u1, float v1);

// Blends one packed RGBA source pixel over a destination pixel.
std::uint32_t BlendOver(std::uint32_t dst, std::uint32_t src);

}  // namespace engine::raster
