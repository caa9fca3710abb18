#pragma once
// LayerImageItem: one fillable piece of a picture. It is an overlay over the
// coloured art: idle it shows GameConfig's DisabledColor, while its colour is
// selected EnabledColor, and filled it turns fully transparent so the art
// behind shows. Overlay and number values go through property blocks; the
// number's renderer is made the first time it is asked for.

#include <memory>
#include <string>

#include "colouring/numbers_model.h"
#include "colouring/shader_property_ids.h"
#include "engine/object.h"
#include "engine/render/color.h"
#include "engine/render/material.h"

namespace engine {
class Mesh;
class MeshCollider;
class MeshFilter;
class MeshRenderer;
class PolygonCollider2D;
}  // namespace engine

namespace colouring {

class AssetImage;
class LayerSymbolItem;

class LayerImageItem : public engine::Component {
 public:
  bool IsComplete = false;
  int Index = 0;  // the key of the piece in a work's history and the numbers file
  engine::Handle<AssetImage> AssetImagePtr;

  static constexpr engine::Color TRANSPARENT_COLOR{1, 1, 1, 0};

  // Sizes, colour membership, material and layer; throws when the piece has
  // no colour or no renderer.
  void Initialize(int index);
  // Fills the piece when forced or when the colour's key is the piece's.
  void TryColor(LayerSymbolItem* selectedSymbol, bool isForce);
  void Hide(bool isForce);
  void Show(bool isForce, bool isForceDisables);
  // Ignored for a filled, hidden piece unless forced.
  void SetImageColor(const engine::Color& color, bool isForce);
  void SetHighlighted(bool isHighlighted);
  // Creates the number's renderer when there is none; sets the number up the
  // first time it is shown (throws when the numbers file lacks this piece).
  void SetActiveNumber(bool isActive);
  // The zoom rule: the number fades out once the piece is small on screen.
  void SetZoom(float zoom);
  bool ActivatePolygonCollider();
  void DeactivatePolygonCollider();

  const std::string& Key() const;
  LayerSymbolItem* SymbolItem() const;
  void SymbolItem(LayerSymbolItem* symbol);
  std::shared_ptr<engine::Mesh> OriginMesh() const;
  float SizeMagnitude() const { return m_sizeMagnitude; }

  // State, for the scene and tests.
  bool IsHidden() const { return m_isHidden; }
  bool IsHighlighted() const { return m_isHighlighted; }
  float ZoomCachedSize() const { return m_zoomCachedSize; }
  engine::MeshRenderer* MeshRendererPtr() const;
  engine::MeshRenderer* NumberRenderer() const;
  engine::MeshCollider* ColliderMesh() const;
  engine::PolygonCollider2D* PolygonCollider() const;
  // Makes the mesh collider from the piece's mesh when it has none.
  void EnsureMeshCollider();

  // Template references, set by the package binder.
  engine::Handle<engine::MeshFilter> _meshFilter;
  engine::Handle<engine::MeshRenderer> _meshRenderer;
  engine::Handle<engine::MeshCollider> _colliderMeshFilter;
  engine::Handle<engine::PolygonCollider2D> _polygonCollider;

 private:
  void ApplyNumberBlock();

  engine::MaterialPropertyBlock m_numberPropertyBlock;
  engine::MaterialPropertyBlock m_propertyBlock;
  bool m_numberMeshInited = false;
  engine::Handle<engine::MeshFilter> m_numberMeshFilter;
  bool m_isHidden = false;
  bool m_isHighlighted = false;
  std::shared_ptr<NumbersModel::NumberModel> m_numberModel;
  float m_zoomCachedSize = -1;
  float m_sizeMagnitude = 0;
  float m_transparency = 1;  // the number's "_Transparency" last set
  bool m_numberFailed = false;  // the number's template would not build

  engine::Handle<LayerSymbolItem> _symbolItem;
  engine::Handle<engine::MeshRenderer> _numberRenderer;
  std::shared_ptr<engine::Material> m_numberMaterial;
};


}  // namespace colouring
