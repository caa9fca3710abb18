/*
 * Turns renderers' meshes and loose triangles into pixel-space triangles for the rasteriser, and
 * keeps the list of live renderers. A renderer resolves its shading and calls the context, which
 * rejects invisible draws, transforms vertices, and then draws at once or records into a deferred
 * list. Mesh and vector art renderers pass a cache that lives between frames, so an unchanged draw
 * skips the transform. The cache relies on mesh and transform versions, so edits must go through
 * the calls that raise them. The vector art part builds one mesh out of all its shapes and
 * recolours it in place.
 */
#include "engine/render/renderer.h"
#include "engine/render/render_context.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/vector_art_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/log.h"
#include "engine/render/texture.h"
#include "engine/slots.h"

namespace engine {
namespace {

// The negated test also counts a NaN alpha as transparent.
bool FullyTransparent(const ResolvedShading& s, const Color& tint) { return !(s.tint.a * tint.a > 0.0f); }

// Pixel bounds of a local box under a matrix, tested against a clip rectangle.
bool BoxVisible(const Bounds& b, const Matrix4x4& m, const raster::IntRect& clip) {
  const Vector3 mn = b.min(), mx = b.max();
  float x0 = 3.4e38f, y0 = 3.4e38f, x1 = -3.4e38f, y1 = -3.4e38f;
  // The bits of i choose the corner: i = 5 (binary 101) takes max x, min y and max z.
  for (int i = 0; i < 8; ++i) {
    const Vector3 p = m.MultiplyPoint3x4({(i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y, (i & 4) ? mx.z : mn.z});
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  // Strict comparisons, so a box that only touches the clip's edge is not visible.
  return x1 > static_cast<float>(clip.x0) && x0 < static_cast<float>(clip.x1) && y1 > static_cast<float>(clip.y0) &&
         y0 < static_cast<float>(clip.y1);
}

Bounds TransformBounds(const Bounds& b, const Matrix4x4& m) {
  const Vector3 mn = b.min(), mx = b.max();
  Bounds out;
  // The box starts as a point at the first corner, so nothing but the eight transformed corners
  // shapes it. A 2 × 2 square turned by 45 degrees gets a box about 2.83 wide and high.
  bool first = true;
  for (int i = 0; i < 8; ++i) {
    const Vector3 p = m.MultiplyPoint3x4({(i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y, (i & 4) ? mx.z : mn.z});
    if (first) {
      out = Bounds(p, Vector3::zero());
      first = false;
    } else {
      out.Encapsulate(p);
    }
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------- RenderContext

RenderContext::RenderContext(raster::Surface& surface, const raster::IntRect& clip, const Matrix4x4& worldToPixel,
                             const Camera* camera)
    : m_surface(surface), m_clip(clip), m_worldToPixel(worldToPixel), m_camera(camera) {}

RenderContext::~RenderContext() = default;

void RenderContext::Defer(ThreadPool* pool) {
  // A second call keeps the existing list, its recorded draws and its first pool; the new pool is
  // then ignored.
  if (!m_deferred) m_deferred = std::make_unique<raster::DrawList>(m_surface, pool);
}

void RenderContext::Flush() {
  if (m_deferred) m_deferred->Flush();
}

void RenderContext::Submit(std::span<const std::uint32_t> indices, const raster::DrawParams& params,
                           const std::shared_ptr<Texture>& texture) {
  // Vertices come from m_transformed, which the caller must have filled. The texture goes along
  // with a recorded draw only if the draw samples it.
  if (m_deferred)
    m_deferred->Add(m_transformed, indices, params, params.texture ? texture : nullptr);
  else
    raster::DrawTriangles(m_surface, m_transformed, indices, params);
}

namespace {

// Vertices [first, end) of a mesh into pixels with their colours and uv.
void TransformVertices(const Mesh& mesh, const Matrix4x4& m, const Color& t, bool useColors, bool useUV,
                       std::size_t first, std::size_t end, raster::Vertex* out) {
  const auto& verts = mesh.vertices();
  const auto& colors = mesh.colors();
  const auto& uv = mesh.uv();
  // The first matrix index is the column, so m[3] holds the translation. With scale 10 and
  // translation (100, 50) the point (2, 3, 0) lands on (120, 80). Depth is not computed and there
  // is no perspective divide.
  const float m00 = m.m[0][0], m10 = m.m[1][0], m20 = m.m[2][0], m30 = m.m[3][0];
  const float m01 = m.m[0][1], m11 = m.m[1][1], m21 = m.m[2][1], m31 = m.m[3][1];
  for (std::size_t i = first; i < end; ++i) {
    const Vector3& p = verts[i];
    // Written at the vertex's own mesh index, not counted from first, so the triangle indices stay
    // valid; out must have room for end entries.
    raster::Vertex& v = out[i];
    v.x = m00 * p.x + m10 * p.y + m20 * p.z + m30;
    v.y = m01 * p.x + m11 * p.y + m21 * p.z + m31;
    if (useUV) {
      v.u = uv[i].x;
      v.v = uv[i].y;
    } else {
      v.u = v.v = 0;
    }
    v.color = useColors ? colors[i] * t : t;
  }
}

// Each thread counts its own draws, so the counters need no locking.
thread_local detail::MeshDrawCounters t_meshDrawCounts;

// Compares bits, not values: 0 and -0 count as different. That costs at most a needless rebuild,
// while a NaN matrix with the same bits still matches itself.
bool SameMatrix(const Matrix4x4& a, const Matrix4x4& b) { return std::memcmp(a.m, b.m, sizeof a.m) == 0; }

// The mesh's runs of triangles with the local bounds of the vertices each uses.
void FindLocalRuns(const Mesh& mesh, std::vector<MeshDrawCache::LocalRun>& out) {
  // Cuts the triangles into runs of kRun and records the span of vertices each one touches. A run
  // using vertices 10, 40 and 12 gets firstVertex 10 and vertexCount 31, unused ones in between
  // included. The mesh must have vertices, which PrepareDraw checks before this is called.
  out.clear();
  const auto& verts = mesh.vertices();
  const auto& tris = mesh.triangles();
  const std::size_t n = verts.size();
  const std::size_t triangles = tris.size() / 3;
  constexpr std::size_t kRun = raster::PreparedTriangles::kRunTriangles;
  for (std::size_t t0 = 0; t0 < triangles; t0 += kRun) {
    const std::size_t t1 = std::min(triangles, t0 + kRun);
    // Starting with lo above hi marks a run without a usable index; it keeps vertexCount 0 and is
    // skipped when drawing.
    std::size_t lo = n, hi = 0;
    for (std::size_t i = 3 * t0; i < 3 * t1; ++i) {
      // The unsigned cast turns a negative index into a huge one, so the single test below catches
      // both ends.
      const auto v = static_cast<std::size_t>(static_cast<std::uint32_t>(tris[i]));
      if (v >= n) continue;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    MeshDrawCache::LocalRun run{{}, {}, 0, 0, true};
    if (lo <= hi) {
      run.firstVertex = static_cast<std::uint32_t>(lo);
      run.vertexCount = static_cast<std::uint32_t>(hi - lo + 1);
      Vector3 mn = verts[lo], mx = verts[lo];
      for (std::size_t v = lo; v <= hi; ++v) {
        const Vector3& p = verts[v];
        // Minimum and maximum mean nothing with NaN or infinity among the points, so such a run is
        // flagged and never culled.
        if (!(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))) run.bounded = false;
        mn = {std::min(mn.x, p.x), std::min(mn.y, p.y), std::min(mn.z, p.z)};
        mx = {std::max(mx.x, p.x), std::max(mx.y, p.y), std::max(mx.z, p.z)};
      }
      run.center = (mn + mx) * 0.5f;
      run.extent = (mx - mn) * 0.5f;
    }
    // Empty runs are stored too, because run r must stand for the triangles from r * kRun on.
    out.push_back(run);
  }
}

// Whether a local box may reach into the clip under m (with a pixel to spare).
bool RunMayShow(const MeshDrawCache::LocalRun& run, const Matrix4x4& m, const raster::IntRect& clip) {
  if (!run.bounded) return true;
  const Vector3 c = run.center, e = run.extent;
  // Moves the centre by the matrix and grows the extent by the absolute values of its entries,
  // which gives the pixel box without visiting eight corners. At scale 10, an extent of 1.5
  // becomes 15 + 2 = 17; around centre 100 that spans 83 to 117, so a clip starting at 120 hides
  // the run.
  const float cx = m.m[0][0] * c.x + m.m[1][0] * c.y + m.m[2][0] * c.z + m.m[3][0];
  const float cy = m.m[0][1] * c.x + m.m[1][1] * c.y + m.m[2][1] * c.z + m.m[3][1];
  const float ex = std::fabs(m.m[0][0]) * e.x + std::fabs(m.m[1][0]) * e.y + std::fabs(m.m[2][0]) * e.z + 2.0f;
  const float ey = std::fabs(m.m[0][1]) * e.x + std::fabs(m.m[1][1]) * e.y + std::fabs(m.m[2][1]) * e.z + 2.0f;
  // If the box overflows or is NaN, nothing can be ruled out and the run is kept.
  if (!(std::isfinite(cx) && std::isfinite(cy) && std::isfinite(ex) && std::isfinite(ey))) return true;
  return cx + ex > static_cast<float>(clip.x0) && cx - ex < static_cast<float>(clip.x1) &&
         cy + ey > static_cast<float>(clip.y0) && cy - ey < static_cast<float>(clip.y1);
}

}  // namespace

detail::MeshDrawCounters& detail::MeshDrawCounts() { return t_meshDrawCounts; }

bool RenderContext::PrepareDraw(const Mesh& mesh, const ResolvedShading& shading, const Color& tint,
                                raster::DrawParams& params, raster::Sampler& sampler, Color& color, bool& useColors,
                                bool& useUV) const {
  // Shared gate of both DrawMesh calls: false means there is nothing to draw and the outputs must
  // not be used. On success it gives the combined colour, which vertex arrays apply, and the clip.
  if (mesh.vertices().empty() || mesh.triangles().size() < 3) return false;
  if (FullyTransparent(shading, tint)) return false;
  const std::size_t n = mesh.vertices().size();
  // A colour or uv array counts only if it has one entry per vertex. Otherwise the vertices take
  // the plain tint, or uv 0, which also keeps TransformVertices from reading past a short array.
  useColors = shading.shader != ShaderKind::Tinted && mesh.colors().size() == n;
  useUV = mesh.uv().size() == n;
  color = shading.tint * tint;
  params.clip = m_clip;
  if (shading.shader == ShaderKind::Textured || shading.shader == ShaderKind::Text) {
    // Without a texture params.texture is left alone, and the draw uses vertex colours and tint
    // only.
    if (shading.texture) {
      sampler = shading.texture->MakeSampler();
      sampler.alphaOnly = shading.shader == ShaderKind::Text;
      // params points at the caller's sampler, so the two have to live in the same scope.
      params.texture = &sampler;
    }
  }
  return true;
}

void RenderContext::DrawMesh(const Mesh& mesh, const Matrix4x4& localToWorld, const ResolvedShading& shading,
                             const Color& tint) {
  raster::DrawParams params;
  raster::Sampler sampler;
  Color t;
  bool useColors = false, useUV = false;
  if (!PrepareDraw(mesh, shading, tint, params, sampler, t, useColors, useUV)) return;
  const Matrix4x4 m = m_worldToPixel * localToWorld;
  // Culling trusts the mesh's stored bounds, so bounds set by hand with SetBounds decide whether
  // it draws.
  if (!BoxVisible(mesh.bounds(), m, m_clip)) return;
  m_transformed.resize(mesh.vertices().size());
  TransformVertices(mesh, m, t, useColors, useUV, 0, m_transformed.size(), m_transformed.data());
  const auto& tris = mesh.triangles();
  // C++ allows reading an int array as its unsigned type, which saves a copy of the indices.
  Submit(std::span<const std::uint32_t>(reinterpret_cast<const std::uint32_t*>(tris.data()), tris.size()), params,
         shading.texture);
}

void RenderContext::DrawMesh(const Mesh& mesh, const Transform& placement, const ResolvedShading& shading,
                             const Color& tint, MeshDrawCache& cache) {
  raster::DrawParams params;
  raster::Sampler sampler;
  Color t;
  bool useColors = false, useUV = false;
  // The cache is filled in three stages, each checked against its own key: placement, mesh runs,
  // then triangles in pixels. A draw rejected here leaves the cache as it was, so it can still be
  // reused when the mesh shows again.
  if (!PrepareDraw(mesh, shading, tint, params, sampler, t, useColors, useUV)) return;
  const std::uint64_t transformVersion = placement.Version();
  if (!cache.placed || cache.transformVersion != transformVersion) {
    const Matrix4x4 localToWorld = placement.localToWorldMatrix();
    // A new transform version does not always mean a new matrix; if the matrix came out the same,
    // the prepared triangles stay valid.
    if (!cache.placed || !SameMatrix(localToWorld, cache.localToWorld)) cache.prepared = false;
    cache.localToWorld = localToWorld;
    cache.transformVersion = transformVersion;
    cache.placed = true;
  }
  bool meshChanged = false;
  // Both pointer and version are compared: another mesh can take the place of the old one, and the
  // same mesh can be edited.
  if (cache.mesh != &mesh || cache.meshVersion != mesh.version()) {
    meshChanged = true;
    FindLocalRuns(mesh, cache.localRuns);
    cache.mesh = &mesh;
    cache.meshVersion = mesh.version();
    cache.prepared = false;
  }
  // Texture and sampler are not part of this key, because params is built afresh for each draw;
  // changing the texture alone reuses the triangles.
  if (!cache.prepared || !SameMatrix(cache.worldToPixel, m_worldToPixel) || !(cache.clip == m_clip) ||
      !(cache.color == t) || cache.useColors != useColors || cache.useUV != useUV) {
    const Matrix4x4 m = m_worldToPixel * cache.localToWorld;
    // A list that has not drawn yet may still read the old triangles.
    if (!cache.triangles || cache.triangles.use_count() > 1) {
      auto fresh = std::make_shared<raster::PreparedTriangles>();
      cache.triangles = std::move(fresh);
      // A fresh object has no indices yet, so they must be copied even if the mesh is the same.
      meshChanged = true;
    }
    raster::PreparedTriangles& out = *cache.triangles;
    out.ClearRuns();
    const auto& tris = mesh.triangles();
    // Indices depend on the mesh alone, so camera or colour changes skip this copy. Leftover
    // indices are cut: 7 become 7 / 3 * 3 = 6.
    if (meshChanged)
      out.indices.assign(tris.begin(), tris.begin() + static_cast<std::ptrdiff_t>(tris.size() / 3 * 3));
    out.vertices.resize(mesh.vertices().size());
    // Runs are culled against the part of the clip that lies on the surface, while the cache key
    // keeps the clip as it was set.
    const raster::IntRect clip = m_clip.Intersect(m_surface.Bounds());
    if (!clip.Empty() && BoxVisible(mesh.bounds(), m, m_clip)) {
      constexpr std::size_t kRun = raster::PreparedTriangles::kRunTriangles;
      const std::size_t triangles = tris.size() / 3;
      for (std::size_t r = 0; r < cache.localRuns.size(); ++r) {
        const MeshDrawCache::LocalRun& run = cache.localRuns[r];
        if (run.vertexCount == 0 || !RunMayShow(run, m, clip)) continue;
        // Only the vertices of runs that may show are written; the others hold stale or empty
        // values, which is harmless as long as no run added below refers to them.
        TransformVertices(mesh, m, t, useColors, useUV, run.firstVertex, run.firstVertex + run.vertexCount,
                          out.vertices.data());
        t_meshDrawCounts.verticesTransformed += run.vertexCount;
        // The last run may be short: with runs of 100, 250 triangles give 100, 100 and 50.
        out.AddRuns(clip, r * kRun, std::min(kRun, triangles - r * kRun));
      }
    }
    cache.worldToPixel = m_worldToPixel;
    cache.clip = m_clip;
    cache.color = t;
    cache.useColors = useColors;
    cache.useUV = useUV;
    // Set even when nothing was visible, so a mesh outside the clip is also reused, as an empty
    // list of runs, until its key changes.
    cache.prepared = true;
  } else {
    ++t_meshDrawCounts.reused;
  }
  if (cache.triangles->runs.empty()) return;
  if (m_deferred)
    m_deferred->AddPrepared(cache.triangles, params, params.texture ? shading.texture : nullptr);
  else
    raster::DrawPrepared(m_surface, *cache.triangles, params);
}

void RenderContext::DrawPixels(std::span<const raster::Vertex> vertices, std::span<const std::uint32_t> indices,
                               const ResolvedShading& shading) {
  if (vertices.empty() || FullyTransparent(shading, Color::white())) return;
  // Works on a copy, because callers may pass the context's own scratch buffer and the colours are
  // changed below.
  m_transformed.assign(vertices.begin(), vertices.end());
  for (auto& v : m_transformed) v.color = shading.shader == ShaderKind::Tinted ? shading.tint : v.color * shading.tint;
  raster::DrawParams params;
  params.clip = m_clip;
  raster::Sampler sampler;
  if ((shading.shader == ShaderKind::Textured || shading.shader == ShaderKind::Text) && shading.texture) {
    sampler = shading.texture->MakeSampler();
    sampler.alphaOnly = shading.shader == ShaderKind::Text;
    params.texture = &sampler;
  }
  Submit(indices, params, shading.texture);
}

// ---------------------------------------------------------------- Renderer

namespace {
// The built-in materials of the App's world (a run may change them).
struct BuiltinMaterials {
  std::shared_ptr<Material> vertexColor = std::make_shared<Material>(ShaderKind::VertexColor, "Default-VertexColor");
};
}  // namespace

const std::shared_ptr<Material>& DefaultVertexColorMaterial() { return World().Get<BuiltinMaterials>().vertexColor; }

namespace {
// The renderers of the App's world.
struct RendererList {
  std::vector<Renderer*> renderers;
};
}  // namespace

const std::vector<Renderer*>& detail::AllRenderers() { return World().Get<RendererList>().renderers; }

// One enabled, undestroyed renderer that does not track its changes is enough for true; disabled
// ones do not count.
bool detail::AnyUntrackedRenderer() {
  for (const Renderer* r : AllRenderers())
    if (!r->TracksChanges() && r->enabled() && !r->IsDestroyed()) return true;
  return false;
}

Renderer::Renderer() {
  auto& r = World().Get<RendererList>().renderers;
  // The renderer remembers its place in the list so that the destructor can remove it without a
  // search.
  m_registrySlot = r.size();
  r.push_back(this);
}

Renderer::~Renderer() {
  // Find may give null, and then there is no list left to leave.
  auto* list = World().Find<RendererList>();
  if (!list) return;
  auto& r = list->renderers;
  // If the slot does not hold this renderer, the list is not the one it joined, and nothing is
  // removed.
  if (m_registrySlot >= r.size() || r[m_registrySlot] != this) return;
  // The last entry fills the gap and learns its new slot: removing B from A, B, C, D leaves A, D,
  // C. List order is therefore not creation order.
  r[m_registrySlot] = r.back();
  r[m_registrySlot]->m_registrySlot = m_registrySlot;
  r.pop_back();
}

std::shared_ptr<Material> Renderer::material() {
  // The first call swaps the shared material for a private clone, so edits through the result do
  // not reach other renderers. Later calls return the same clone; with no material set, a default
  // one is made.
  if (!m_ownMaterial) {
    detail::NoteChange();
    m_material = m_material ? m_material->Clone() : std::make_shared<Material>();
    m_ownMaterial = true;
  }
  return m_material;
}

void Renderer::SetMaterial(std::shared_ptr<Material> material) {
  detail::NoteChange();
  m_material = std::move(material);
  // Marks the given material as this renderer's own, so material() returns it without cloning, and
  // edits through it show wherever else it is used.
  m_ownMaterial = true;
}

void Renderer::SetPropertyBlock(const MaterialPropertyBlock& block) {
  // Replaces all earlier overrides; properties missing from the new block are no longer
  // overridden.
  m_block = block.properties();
  detail::NoteChange();
}

void Renderer::GetPropertyBlock(MaterialPropertyBlock& block) const { block.CopyFrom(m_block); }

Bounds Renderer::bounds() const { return Bounds(transform()->position(), Vector3::zero()); }

Vector3 Renderer::SortPosition() const { return transform()->position(); }

// ---------------------------------------------------------------- MeshRenderer

MeshFilter* MeshRenderer::Filter() const {
  MeshFilter* f = m_filter.get();
  // The cached filter is looked up again when its handle is empty or it no longer sits on this
  // object. A failed search is repeated on the next call, so a filter added later is found.
  if (!f || f->gameObject() != gameObject()) {
    f = GetComponent<MeshFilter>();
    m_filter = f;
  }
  return f;
}

void MeshRenderer::Render(RenderContext& context) {
  auto* filter = Filter();
  if (!filter || !filter->sharedMesh()) return;
  ResolvedShading shading = Shading();
  // With no material the mesh draws with its vertex colours, whatever shader the resolved shading
  // names.
  if (!sharedMaterial()) shading.shader = ShaderKind::VertexColor;
  context.DrawMesh(*filter->sharedMesh(), *transform(), shading, Color::white(), m_drawCache);
}

Bounds MeshRenderer::bounds() const {
  auto* filter = Filter();
  if (!filter || !filter->sharedMesh()) return Renderer::bounds();
  return TransformBounds(filter->sharedMesh()->bounds(), transform()->localToWorldMatrix());
}

// ---------------------------------------------------------------- VectorArtRenderer

VectorArtRenderer::VectorArtRenderer() : m_mesh(std::make_shared<Mesh>("VectorArt")) {}

void VectorArtRenderer::SetGraphic(VectorGraphic graphic) {
  m_graphic = std::move(graphic);
  RebuildMesh();
}

// Joins all shapes into one mesh in layer order, so later shapes come later in the triangle list.
// m_shapeStart keeps each shape's first vertex for recolouring, or -1 for a skipped shape.
void VectorArtRenderer::RebuildMesh() {
  std::vector<Vector3> vertices;
  std::vector<Color> colors;
  std::vector<int> triangles;
  m_shapeStart.assign(m_graphic.layers.size(), {});
  std::size_t skipped = 0;
  for (std::size_t l = 0; l < m_graphic.layers.size(); ++l) {
    const auto& layer = m_graphic.layers[l];
    m_shapeStart[l].assign(layer.shapes.size(), -1);
    for (std::size_t s = 0; s < layer.shapes.size(); ++s) {
      const VectorShape& shape = layer.shapes[s];
      const int n = static_cast<int>(shape.vertices.size());
      const bool valid = std::all_of(shape.triangles.begin(), shape.triangles.end(),
                                     [n](int i) { return i >= 0 && i < n; });
      if (!valid) {
        ++skipped;
        continue;
      }
      // Shape indices count from 0 and are moved by the vertices already added: after a shape of 4
      // vertices, the next one's triangle 0, 1, 2 becomes 4, 5, 6.
      const int base = static_cast<int>(vertices.size());
      m_shapeStart[l][s] = base;
      const Color c(shape.fillColor);
      for (const Vector2& v : shape.vertices) {
        vertices.emplace_back(v.x, v.y, 0.0f);
        colors.push_back(c);
      }
      // An incomplete triangle at the end of a shape is dropped, so it cannot shift the grouping
      // of the shapes after it.
      for (std::size_t i = 0; i + 2 < shape.triangles.size(); i += 3)
        for (std::size_t k = 0; k < 3; ++k) triangles.push_back(base + shape.triangles[i + k]);
    }
  }
  if (skipped)
    Log::Error("VectorArtRenderer '" + name() + "': " + std::to_string(skipped) +
               " shapes with triangle indices outside their vertices were skipped");
  m_mesh->Clear();
  // Vertices go in before triangles, because SetTriangles checks the indices against them.
  m_mesh->SetVertices(std::move(vertices));
  m_mesh->SetColors(std::move(colors));
  m_mesh->SetTriangles(std::move(triangles));
}

// Updates the stored graphic and the mesh colours together, without a rebuild. False means there
// is no such layer or shape; a skipped shape gives true, but only its stored colour changes.
bool VectorArtRenderer::SetFillColor(std::size_t layer, std::size_t shape, Color32 color) {
  if (layer >= m_graphic.layers.size() || shape >= m_graphic.layers[layer].shapes.size()) return false;
  VectorShape& s = m_graphic.layers[layer].shapes[shape];
  s.fillColor = color;
  if (layer < m_shapeStart.size() && shape < m_shapeStart[layer].size() && m_shapeStart[layer][shape] >= 0) {
    std::span<Color> colors = m_mesh->EditColors();
    const std::size_t start = static_cast<std::size_t>(m_shapeStart[layer][shape]);
    for (std::size_t i = 0; i < s.vertices.size() && start + i < colors.size(); ++i) colors[start + i] = Color(color);
  }
  return true;
}

void VectorArtRenderer::SetAllFillColors(Color32 color) {
  for (auto& layer : m_graphic.layers)
    for (auto& shape : layer.shapes) shape.fillColor = color;
  // The graphic's colours change too, so a later RebuildMesh keeps the new colour.
  std::vector<Color> colors(m_mesh->vertices().size(), Color(color));
  m_mesh->SetColors(std::move(colors));
}

void VectorArtRenderer::Render(RenderContext& context) {
  if (!m_mesh || m_mesh->vertices().empty()) return;
  ResolvedShading shading = Shading();
  if (!sharedMaterial()) shading.shader = ShaderKind::VertexColor;
  // m_tint multiplies the shading's tint and is part of the cache key through the combined colour,
  // so changing it transforms the vertices again.
  context.DrawMesh(*m_mesh, *transform(), shading, m_tint, m_drawCache);
}

Bounds VectorArtRenderer::bounds() const {
  if (!m_mesh || m_mesh->vertices().empty()) return Renderer::bounds();
  return TransformBounds(m_mesh->bounds(), transform()->localToWorldMatrix());
}

}  // namespace engine
