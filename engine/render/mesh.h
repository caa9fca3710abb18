#pragma once
// Triangle meshes: positions, vertex colours, texture coordinates, indices.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/render/color.h"
#include "engine/render/bounds.h"

namespace engine {

class Mesh {
 public:
  Mesh() = default;
  explicit Mesh(std::string name) : m_name(std::move(name)) {}
  static std::shared_ptr<Mesh> Create(std::string name = {}) { return std::make_shared<Mesh>(std::move(name)); }

  const std::string& name() const { return m_name; }
  void SetName(std::string name) { m_name = std::move(name); }

  const std::vector<Vector3>& vertices() const { return m_vertices; }
  // New positions; the bounds follow.
  void SetVertices(std::vector<Vector3> vertices);
  std::size_t vertexCount() const { return m_vertices.size(); }

  // One colour per vertex, or none (the vertices are white).
  const std::vector<Color>& colors() const { return m_colors; }
  void SetColors(std::vector<Color> colors);
  void SetColors32(std::span<const Color32> colors);
  std::vector<Color32> colors32() const;
  // The colours for editing in place (counts as an edit).
  std::span<Color> EditColors();

  const std::vector<Vector2>& uv() const { return m_uv; }
  void SetUV(std::vector<Vector2> uv);

  // Three vertex indices per triangle, counter-clockwise or not (both faces draw).
  const std::vector<int>& triangles() const { return m_triangles; }
  // Indices outside the vertex list are refused: an error is logged and the
  // triangles stay as they were.
  bool SetTriangles(std::vector<int> triangles);

  // Local bounds of the vertices; recomputed when vertices are set.
  const Bounds& bounds() const { return m_bounds; }
  void SetBounds(const Bounds& b) { m_bounds = b; }
  void RecalculateBounds();

  void Clear();

  // Changes with every edit; renderers use it to refresh their caches.
  std::uint64_t version() const { return m_version; }

 private:
  std::string m_name;
  std::vector<Vector3> m_vertices;
  std::vector<Color> m_colors;
  std::vector<Vector2> m_uv;
  std::vector<int> m_triangles;
  Bounds m_bounds;
  std::uint64_t m_version = 0;
};

}  // namespace engine
