/*
 * Stores triangle mesh data and stamps edits to vertices, colours, texture coordinates and
 * triangles with a new version number, which drawing code compares to see whether its cached
 * triangles still hold. New positions also refresh the bounds. Triangles are checked against the
 * vertices present at that moment, so set the vertices first.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <atomic>

#include "engine/log.h"
#include "engine/object.h"

namespace engine {
namespace {
// One counter serves all meshes and threads, so two edits never get the same number, even on
// different meshes. It starts handing out at 1; 0 stays the mark of a mesh never edited.
std::uint64_t NextVersion() {
  static std::atomic<std::uint64_t> counter{0};
  detail::NoteChange();
  return ++counter;
}
}  // namespace

void Mesh::SetVertices(std::vector<Vector3> vertices) {
  m_vertices = std::move(vertices);
  RecalculateBounds();
  m_version = NextVersion();
}

void Mesh::SetColors(std::vector<Color> colors) {
  m_colors = std::move(colors);
  m_version = NextVersion();
}

void Mesh::SetColors32(std::span<const Color32> colors) {
  m_colors.assign(colors.begin(), colors.end());
  m_version = NextVersion();
}

std::span<Color> Mesh::EditColors() {
  // The version rises when the span is handed out, not when it is written, so ask for a new span
  // for each round of edits.
  m_version = NextVersion();
  return m_colors;
}

std::vector<Color32> Mesh::colors32() const { return {m_colors.begin(), m_colors.end()}; }

void Mesh::SetUV(std::vector<Vector2> uv) {
  m_uv = std::move(uv);
  m_version = NextVersion();
}

bool Mesh::SetTriangles(std::vector<int> triangles) {
  const int n = static_cast<int>(m_vertices.size());
  // The whole list is checked before anything is stored, so a refusal leaves mesh and version
  // untouched. With 4 vertices, 0 to 3 pass and 4 is refused.
  for (int i : triangles) {
    if (i < 0 || i >= n) {
      Log::Error("Mesh" + (m_name.empty() ? std::string() : " '" + m_name + "'") + ": triangle index " +
                 std::to_string(i) + " is outside the " + std::to_string(n) + " vertices");
      return false;
    }
  }
  if (triangles.size() % 3 != 0)
    Log::Warning("Mesh: " + std::to_string(triangles.size()) + " indices are not whole triangles; the rest is ignored");
  m_triangles = std::move(triangles);
  m_version = NextVersion();
  return true;
}

void Mesh::RecalculateBounds() {
  if (m_vertices.empty()) {
    m_bounds = Bounds();
    return;
  }
  Vector3 mn = m_vertices.front(), mx = m_vertices.front();
  for (const Vector3& v : m_vertices) {
    mn = {std::min(mn.x, v.x), std::min(mn.y, v.y), std::min(mn.z, v.z)};
    mx = {std::max(mx.x, v.x), std::max(mx.y, v.y), std::max(mx.z, v.z)};
  }
  m_bounds.SetMinMax(mn, mx);
}

void Mesh::Clear() {
  m_vertices.clear();
  m_colors.clear();
  m_uv.clear();
  m_triangles.clear();
  m_bounds = Bounds();
  m_version = NextVersion();
}

}  // namespace engine
