/*
 * Keeps the state of one piece of the picture: whether it is complete, whether it is hidden, and
 * which symbol it belongs to. Initialize enters the piece in its symbol's list, so the symbol must
 * be set before it. TryColor completes a piece whose key matches, and both Show and Hide end in
 * SetImageColor, which records only whether the colour is visible.
 */
#include "colouring/layer_image_item.h"

#include "colouring/asset_image.h"
#include "colouring/layer_symbol_item.h"
#include "colouring/shader_property_ids.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/physics3d.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"

namespace colouring {

const engine::Color LayerImageItem::TRANSPARENT_COLOR{1, 1, 1, 0};

int ShaderPropertyIds::HoverId() {
  static const int id = engine::Shader::PropertyToID("_IsHover");
  return id;
}
int ShaderPropertyIds::ColorId() {
  static const int id = engine::Shader::PropertyToID("_Color");
  return id;
}
int ShaderPropertyIds::TransparencyId() {
  static const int id = engine::Shader::PropertyToID("_Transparency");
  return id;
}

const std::string& LayerImageItem::Key() const {
  // A reference is returned, so the empty key must outlive the call.
  static const std::string none;
  auto* symbol = _symbolItem.get();
  return symbol ? symbol->Key : none;
}

std::shared_ptr<engine::Mesh> LayerImageItem::OriginMesh() const {
  auto* filter = _meshFilter.get();
  return filter ? filter->sharedMesh() : nullptr;
}

LayerSymbolItem* LayerImageItem::SymbolItem() const { return _symbolItem.get(); }
void LayerImageItem::SymbolItem(LayerSymbolItem* symbol) { _symbolItem = engine::Ref(symbol); }
engine::MeshRenderer* LayerImageItem::MeshRendererPtr() const { return _meshRenderer.get(); }
engine::MeshRenderer* LayerImageItem::NumberRenderer() const { return _numberRenderer.get(); }

// The least of the piece until its full build lands.
void LayerImageItem::Initialize(int index) {
  Index = index;
  if (auto* symbol = _symbolItem.get()) symbol->AddImageItem(this);
}

void LayerImageItem::TryColor(LayerSymbolItem* selectedSymbol, bool isForce) {
  // Force skips the key test, even with no symbol selected.
  if (!isForce && !(selectedSymbol && selectedSymbol->Key == Key())) return;
  IsComplete = true;
  SetActiveNumber(false);
  Hide(false);
}

void LayerImageItem::Hide(bool isForce) { SetImageColor(TRANSPARENT_COLOR, isForce); }

void LayerImageItem::Show(bool isForce, bool) {
  gameObject()->SetActive(true);
  SetImageColor(engine::Color{1, 1, 1, 1}, isForce);
}

void LayerImageItem::SetImageColor(const engine::Color& color, bool isForce) {
  // A piece that is complete and hidden stays so unless forced. After TryColor, Show(false) leaves
  // m_isHidden true, while Show(true) passes alpha 1 and clears it.
  if (IsComplete && m_isHidden && !isForce) return;
  m_isHidden = color.a <= 0;
}

// Placeholders until the drawing states and numbers land.
void LayerImageItem::SetHighlighted(bool isHighlighted) { m_isHighlighted = isHighlighted; }
void LayerImageItem::SetActiveNumber(bool) {}
void LayerImageItem::SetZoom(float) {}
bool LayerImageItem::ActivatePolygonCollider() {
  auto* collider = _polygonCollider.get();
  if (!collider) return false;
  engine::GameObject* object = collider->gameObject();
  // Only an object still on the default layer is moved; a layer chosen elsewhere is kept.
  if (object->layer() == engine::kDefaultLayer) object->SetLayer(engine::kLayerImageLayer);
  object->SetActive(true);
  return true;
}
void LayerImageItem::DeactivatePolygonCollider() {}

}  // namespace colouring
