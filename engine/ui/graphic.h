#pragma once
// Graphic: the base of everything a canvas draws and hit-tests.
//
// A graphic builds its mesh in local space (relative to its pivot) when it
// is dirty; the canvas transforms it to pixels when drawing. Its colour goes
// into the vertex colours; cross-fades (button tints, fades) act on a second
// colour, the renderer colour, that multiplies it when drawing.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/render/color.h"
#include "engine/render/rect.h"
#include "engine/ui/ui_behaviour.h"

namespace engine {
class Texture;
class Material;
class Camera;
}  // namespace engine

namespace engine::ui {

class Canvas;
class RectTransform;

struct UIVertex {
  Vector3 position;
  Color color = Color::white();
  Vector2 uv;
};

// The mesh a graphic fills.
class VertexHelper {
 public:
  void Clear() {
    vertices.clear();
    indices.clear();
    submeshes.clear();
  }
  int currentVertCount() const { return static_cast<int>(vertices.size()); }
  int currentIndexCount() const { return static_cast<int>(indices.size()); }
  void AddVert(Vector3 position, Color color, Vector2 uv) { vertices.push_back({position, color, uv}); }
  void AddVert(const UIVertex& v) { vertices.push_back(v); }
  void AddTriangle(int a, int b, int c) {
    indices.push_back(static_cast<std::uint32_t>(a));
    indices.push_back(static_cast<std::uint32_t>(b));
    indices.push_back(static_cast<std::uint32_t>(c));
  }
  // A quad of corners bottom-left, top-left, top-right, bottom-right.
  void AddQuad(const UIVertex (&quad)[4]) {
    const int start = currentVertCount();
    for (const auto& v : quad) AddVert(v);
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
  }
  // An axis-aligned rectangle with a uv rectangle.
  void AddRect(const Rect& r, const Rect& uv, const Color& c);

  std::vector<UIVertex> vertices;
  std::vector<std::uint32_t> indices;
  // Parts drawn with textures of their own (text over several glyph pages);
  // when empty, everything draws with the graphic's mainTexture().
  struct SubMesh {
    std::shared_ptr<Texture> texture;
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
  };
  std::vector<SubMesh> submeshes;
};

// A component that changes the material a graphic on its object draws with.
class IMaterialModifier {
 public:
  virtual ~IMaterialModifier() = default;
  virtual std::shared_ptr<Material> GetModifiedMaterial(const std::shared_ptr<Material>& baseMaterial) = 0;
};

class Graphic : public UIBehaviour {
 public:
  Graphic();
  ~Graphic() override;

  Color color() const { return m_color; }
  void SetColor(const Color& c);
  // Takes part in hit tests.
  bool raycastTarget() const { return m_raycastTarget; }
  void SetRaycastTarget(bool v) { m_raycastTarget = v; }

  // The material set on it (null: the default vertex-colour drawing).
  const std::shared_ptr<Material>& material() const { return m_material; }
  void SetMaterial(std::shared_ptr<Material> m);
  // The material after the object's modifiers (masks) had their say.
  std::shared_ptr<Material> materialForRendering();
  // The texture drawn (null: vertex colours only).
  virtual std::shared_ptr<Texture> mainTexture() const { return nullptr; }
  // The texture is a glyph mask (only its alpha counts).
  virtual bool drawsGlyphs() const { return false; }

  Canvas* canvas() const;
  // Draw order within its canvas in the last drawing or hit test; -1 before.
  int depth() const { return m_depth; }
  void SetDrawDepth(int d) { m_depth = d; }  // set by the canvas walk

  // The renderer colour that cross-fades animate; multiplies color().
  Color rendererColor() const { return m_rendererColor; }
  void SetRendererColor(const Color& c) {
    m_rendererColor = c;
    engine::detail::NoteChange();
  }
  float GetAlpha() const { return m_rendererColor.a; }
  void SetAlpha(float a) { m_rendererColor.a = a; }
  // Fades the renderer colour to `target` over `duration` seconds (at once
  // for 0). useAlpha / useRGB pick the channels that change.
  void CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB = true);
  void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);

  void SetAllDirty();
  void SetVerticesDirty();
  void SetLayoutDirty();
  void SetMaterialDirty() {}

  // The local-space mesh, rebuilt first when dirty.
  const VertexHelper& mesh();
  // Local bounds of that mesh.
  const Rect& meshBounds();

  // Whether a point (local space, already inside the rectangle) hits it.
  virtual bool Raycast(Vector2 localPoint) const;

  // Sets the size to the content's own size (sprite, texture).
  virtual void SetNativeSize() {}

  // Advances the running cross-fades of the App's world by `dt` seconds
  // (the UI system's frame step).
  static void TickCrossFades(float dt);

 protected:
  virtual void OnPopulateMesh(VertexHelper& vh);
  // Asked before the mesh is used: true rebuilds it (text whose canvas scale changed).
  virtual bool MeshOutdated() { return false; }
  void OnEnable() override;
  void OnDisable() override;
  void OnRectTransformDimensionsChange() override { SetVerticesDirty(); }
  void OnTransformParentChanged() override { SetAllDirty(); }
  void OnDestroy() override;

  // Corners of the rectangle in local space, pixel-snapped as drawn.
  Rect GetPixelAdjustedRect() const;

  Color m_color = Color::white();
  bool m_raycastTarget = true;
  std::shared_ptr<Material> m_material;
  Color m_rendererColor = Color::white();
  bool m_verticesDirty = true;
  int m_depth = -1;

 private:
  VertexHelper m_mesh;
  Rect m_meshBounds;
  mutable Handle<Canvas> m_canvas;
  mutable std::uint64_t m_canvasVersion = 0;
};

}  // namespace engine::ui
