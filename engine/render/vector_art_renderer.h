#pragma once
// VectorArtRenderer: a picture's vector art: layers of shapes, each a set of
// triangles filled with one colour; the renderer multiplies everything by its
// tint.

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/math.h"
#include "engine/render/color.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"

namespace engine {

struct VectorShape {
  Color32 fillColor{255, 255, 255, 255};
  std::vector<Vector2> vertices;
  std::vector<int> triangles;  // indices into vertices, three per triangle
};
struct VectorLayer {
  std::vector<VectorShape> shapes;
};
struct VectorGraphic {
  std::vector<VectorLayer> layers;
};

class VectorArtRenderer : public Renderer {
 public:
  VectorArtRenderer();

  const VectorGraphic& graphic() const { return m_graphic; }
  // Editable shapes; call RebuildMesh() after changing them.
  VectorGraphic& editGraphic() { return m_graphic; }
  // Replaces the art and rebuilds the mesh.
  void SetGraphic(VectorGraphic graphic);

  Color tint() const { return m_tint; }
  void SetTint(const Color& tint) {
    m_tint = tint;
    detail::NoteChange();
  }

  // Recolours one shape: rewrites only its vertex colours. Out-of-range
  // indices are ignored (false).
  bool SetFillColor(std::size_t layer, std::size_t shape, Color32 color);
  // Recolours every shape.
  void SetAllFillColors(Color32 color);

  // Builds the mesh from the shapes (all layers, in order: later shapes draw
  // over earlier ones). Shapes with out-of-range indices are skipped.
  void RebuildMesh();
  const std::shared_ptr<Mesh>& mesh() const { return m_mesh; }

  void Render(RenderContext& context) override;
  Bounds bounds() const override;
  bool TracksChanges() const override { return true; }

 private:
  VectorGraphic m_graphic;
  Color m_tint = Color::white();
  std::shared_ptr<Mesh> m_mesh;
  // First vertex of each shape in the mesh, by layer then shape; -1: skipped.
  std::vector<std::vector<int>> m_shapeStart;
};

}  // namespace engine
