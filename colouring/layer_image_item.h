#pragma once
// LayerImageItem: one fillable piece of a picture: an overlay over the
// coloured art, idle (DisabledColor), highlighted (EnabledColor, number on)
// or filled (transparent, number off). Its colours and number values go
// through per-renderer property blocks, never material copies.

#include <memory>
#include <string>

#include "colouring/numbers_model.h"
#include "engine/object.h"
#include "engine/render/color.h"
#include "engine/render/material.h"

namespace engine {
class Mesh;
class MeshFilter;
class MeshRenderer;
class MeshCollider;
class PolygonCollider2D;
}  // namespace engine

namespace colouring {

class AssetImage;
class LayerSymbolItem;

class LayerImageItem : public engine::Component {
 public:
  static const engine::Color TRANSPARENT_COLOR;

  // The piece is filled.
  bool IsComplete = false;
  // Position in the picture's piece list; the key of the piece in the
  // work's history and in the numbers file.
  int Index = 0;
  // The owning picture.
  engine::Handle<AssetImage> AssetImagePtr;

  // Sets up the piece with its index: its colour's size and piece list, the
  // shared material, the idle overlay, the render layer and the size.
  void Initialize(int index);
  // Fills the piece when forced, or when the colour's Key equals the piece's.
  void TryColor(LayerSymbolItem* selectedSymbol, bool isForce);
  // Transparent overlay.
  void Hide(bool isForce);
  // Activates the piece with the highlight or idle overlay (idle with
  // isForceDisables).
  void Show(bool isForce, bool isForceDisables);
  // Ignored when the piece is filled and hidden and not forced.
  void SetImageColor(const engine::Color& color, bool isForce);
  void SetHighlighted(bool isHighlighted);
  // The number renderer (made on demand) is on exactly when isActive and
  // the piece is not filled; set up once on first activation.
  void SetActiveNumber(bool isActive);
  // The numbers' zoom rule (fade by piece size).
  void SetZoom(float zoom);
  // Switches the piece to its 2D polygon collider; false when it has none.
  bool ActivatePolygonCollider();
  void DeactivatePolygonCollider();

  // The colour's Key.
  const std::string& Key() const;
  LayerSymbolItem* SymbolItem() const;
  void SymbolItem(LayerSymbolItem* symbol);
  // The piece's shared mesh.
  std::shared_ptr<engine::Mesh> OriginMesh() const;
  // Length of the diagonal of the mesh's bounding box.
  float SizeMagnitude() const { return m_sizeMagnitude; }
  bool IsHidden() const { return m_isHidden; }
  bool IsHighlighted() const { return m_isHighlighted; }
  engine::MeshRenderer* MeshRendererPtr() const;
  engine::MeshRenderer* NumberRenderer() const;

  // Template references, set by the package binder.
  engine::Handle<engine::MeshFilter> _meshFilter;
  engine::Handle<engine::MeshRenderer> _meshRenderer;
  engine::Handle<engine::MeshCollider> _colliderMeshFilter;
  engine::Handle<engine::PolygonCollider2D> _polygonCollider;

 private:
  engine::MaterialPropertyBlock m_numberPropertyBlock;
  engine::MaterialPropertyBlock m_propertyBlock;
  bool m_numberMeshInited = false;
  engine::Handle<engine::MeshFilter> m_numberMeshFilter;
  bool m_isHidden = false;
  bool m_isHighlighted = false;
  std::shared_ptr<NumbersModel::NumberModel> m_numberModel;
  float m_zoomCachedSize = -1;
  float m_sizeMagnitude = 0;
  engine::Handle<LayerSymbolItem> _symbolItem;
  engine::Handle<engine::MeshRenderer> _numberRenderer;
  std::shared_ptr<engine::Material> m_numberMaterial;
};

}  // namespace colouring
