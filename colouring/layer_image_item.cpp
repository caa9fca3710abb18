#include "colouring/layer_image_item.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "colouring/asset_image.h"
#include "colouring/layer_symbol_item.h"
#include "core/ddebug.h"
#include "core/game_config.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/physics3d.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "engine/templates.h"

namespace colouring {

int ShaderPropertyIds::HoverId() { return engine::Shader::IsHoverId(); }
int ShaderPropertyIds::ColorId() { return engine::Shader::ColorId(); }
int ShaderPropertyIds::TransparencyId() { return engine::Shader::TransparencyId(); }

namespace {

const core::GameConfig& Config() {
  static const core::GameConfig kNone;
  const core::GameConfig* config = core::GameConfig::Instance();
  return config ? *config : kNone;
}

// Inverse linear interpolation, clamped to 0..1; 0 when a equals b.
float InverseLerp(float a, float b, float value) {
  if (a == b) return 0.0f;
  return std::clamp((value - a) / (b - a), 0.0f, 1.0f);
}

}  // namespace


LayerSymbolItem* LayerImageItem::SymbolItem() const { return _symbolItem.get(); }
void LayerImageItem::SymbolItem(LayerSymbolItem* symbol) { _symbolItem = symbol; }
engine::MeshRenderer* LayerImageItem::MeshRendererPtr() const { return _meshRenderer.get(); }
engine::MeshRenderer* LayerImageItem::NumberRenderer() const { return _numberRenderer.get(); }
engine::MeshCollider* LayerImageItem::ColliderMesh() const { return _colliderMeshFilter.get(); }
engine::PolygonCollider2D* LayerImageItem::PolygonCollider() const { return _polygonCollider.get(); }

const std::string& LayerImageItem::Key() const {
  static const std::string kNoKey;
  const LayerSymbolItem* symbol = _symbolItem.get();
  return symbol ? symbol->Key : kNoKey;
}

std::shared_ptr<engine::Mesh> LayerImageItem::OriginMesh() const {
  const engine::MeshFilter* filter = _meshFilter.get();
  return filter ? filter->sharedMesh() : nullptr;
}

void LayerImageItem::Initialize(int index) {
  LayerSymbolItem* symbol = _symbolItem.get();
  if (!symbol) throw std::runtime_error("piece " + std::to_string(index) + " (" + name() + ") has no colour");
  engine::MeshRenderer* renderer = _meshRenderer.get();
  if (!renderer) throw std::runtime_error("piece " + std::to_string(index) + " (" + name() + ") has no renderer");
  const std::shared_ptr<engine::Mesh> mesh = OriginMesh();
  const engine::Bounds bounds = mesh ? mesh->bounds() : engine::Bounds{};
  const engine::Vector3 e = bounds.extents;
  symbol->MaxSize(std::max(symbol->MaxSize(), e.x * e.x + e.y * e.y + e.z * e.z));
  symbol->AddImageItem(this);

  renderer->SetSharedMaterial(Config().ImageDefaultMaterial);
  renderer->allowOcclusionWhenDynamic = true;
  SetImageColor(Config().DisabledColor, true);
  if (gameObject()->layer() == engine::kDefaultLayer) gameObject()->SetLayer(engine::kLayerImageLayer);

  Index = index;
  m_sizeMagnitude = bounds.size().magnitude();
  m_zoomCachedSize = m_sizeMagnitude / 10.0f;
}

void LayerImageItem::TryColor(LayerSymbolItem* selectedSymbol, bool isForce) {
  if (!isForce && !(selectedSymbol && selectedSymbol->Key == Key())) return;
  IsComplete = true;
  SetActiveNumber(false);
  Hide(false);
}

void LayerImageItem::Hide(bool isForce) { SetImageColor(TRANSPARENT_COLOR, isForce); }

void LayerImageItem::Show(bool isForce, bool isForceDisables) {
  gameObject()->SetActive(true);
  const bool enabled = m_isHighlighted && !isForceDisables;
  SetImageColor(enabled ? Config().EnabledColor : Config().DisabledColor, isForce);
}

void LayerImageItem::SetImageColor(const engine::Color& color, bool isForce) {
  if (IsComplete && m_isHidden && !isForce) return;
  m_isHidden = color.a <= 0.0f;
  m_propertyBlock.SetColor(ShaderPropertyIds::ColorId(), color);
  if (engine::MeshRenderer* renderer = _meshRenderer.get()) renderer->SetPropertyBlock(m_propertyBlock);
}

void LayerImageItem::SetHighlighted(bool isHighlighted) {
  if (m_numberMeshInited) {
    m_numberPropertyBlock.SetFloat(ShaderPropertyIds::HoverId(), isHighlighted ? 1.0f : 0.0f);
    ApplyNumberBlock();
    SetActiveNumber(isHighlighted);
  }
  SetImageColor(isHighlighted ? Config().EnabledColor : Config().DisabledColor, false);
  m_isHighlighted = isHighlighted;
}

void LayerImageItem::ApplyNumberBlock() {
  if (engine::MeshRenderer* number = _numberRenderer.get()) number->SetPropertyBlock(m_numberPropertyBlock);
}

void LayerImageItem::SetActiveNumber(bool isActive) {
  if (!engine::Alive(_numberRenderer)) {
    if (m_numberFailed) return;
    const std::string& templateName = Config().NumberMeshRenderer;
    std::shared_ptr<engine::GameObject> made = engine::Instantiate(templateName, transform());
    engine::MeshRenderer* renderer = made ? made->GetComponentInChildren<engine::MeshRenderer>(true) : nullptr;
    if (!renderer) {
      // Logged once per piece; the picture stays playable without this number.
      m_numberFailed = true;
      core::DDebug::LogError("The number template \"" + templateName + "\" gives no mesh renderer");
      if (made) engine::Destroy(made.get());
      return;
    }
    _numberRenderer = renderer;
    renderer->SetEnabled(false);
  }
  engine::MeshRenderer* number = _numberRenderer.get();
  const bool enabled = isActive && !IsComplete;
  if (number->enabled() != enabled) number->SetEnabled(enabled);
  if (!isActive || m_numberMeshInited) return;

  const AssetImage* image = AssetImagePtr.get();
  const NumbersModel* numbers = image ? image->NumberModelPtr().get() : nullptr;
  const std::shared_ptr<NumbersModel::NumberModel>* entry = numbers ? numbers->Numbers.Find(Index) : nullptr;
  if (!entry || !*entry) throw std::runtime_error("the numbers file has no number for piece " + std::to_string(Index));
  m_numberModel = *entry;
  engine::Transform* t = number->transform();
  t->SetLocalPosition({m_numberModel->PositionX, m_numberModel->PositionY, -0.1f});
  t->SetLocalScale({0.7f * m_numberModel->Scale, 0.7f * m_numberModel->Scale, 0.0f});
  const core::GameConfig& config = Config();
  m_numberMaterial = config.NumberMaterial;
  if (m_numberMaterial) m_numberMaterial->SetMainTexture(config.NormalNumbers);
  number->SetSharedMaterial(m_numberMaterial);
  m_numberPropertyBlock.SetFloat(ShaderPropertyIds::HoverId(), 0.0f);
  ApplyNumberBlock();
  m_numberMeshFilter = number->gameObject()->GetComponent<engine::MeshFilter>();
  if (!m_numberMeshFilter) m_numberMeshFilter = number->gameObject()->AddComponent<engine::MeshFilter>();
  const LayerSymbolItem* symbol = _symbolItem.get();
  m_numberMeshFilter->SetSharedMesh(symbol ? symbol->Number() : nullptr);
  number->gameObject()->SetLayer(engine::kNumbersLayer);
  m_numberMeshInited = true;
}

void LayerImageItem::SetZoom(float zoom) {
  if (!m_numberMeshInited) return;
  const float a = std::exp(2.0f * zoom);
  const float v = (a - 1.0f) / 6.0f;
  const float s = m_zoomCachedSize;
  const float t = InverseLerp(s, 1.01f * s, v);
  const float transparency = 1.0f - t;
  // Zooming calls this for every piece: only a changed value is written.
  if (transparency != m_transparency || !m_numberPropertyBlock.HasProperty(ShaderPropertyIds::TransparencyId())) {
    m_transparency = transparency;
    m_numberPropertyBlock.SetFloat(ShaderPropertyIds::TransparencyId(), transparency);
    ApplyNumberBlock();
  }
  const LayerSymbolItem* symbol = _symbolItem.get();
  SetActiveNumber(transparency > 0.1f || (symbol && symbol->CurrentHighlighted()));
}

bool LayerImageItem::ActivatePolygonCollider() {
  engine::PolygonCollider2D* collider = _polygonCollider.get();
  if (!collider) collider = gameObject()->GetComponentInChildren<engine::PolygonCollider2D>(true);
  if (!collider) return false;
  _polygonCollider = collider;
  engine::GameObject* object = collider->gameObject();
  if (object->layer() == engine::kDefaultLayer) object->SetLayer(engine::kLayerImageLayer);
  object->SetActive(true);
  if (!collider->enabled()) collider->SetEnabled(true);
  if (engine::MeshCollider* mesh = _colliderMeshFilter.get()) mesh->SetEnabled(false);
  return true;
}

void LayerImageItem::DeactivatePolygonCollider() {
  if (engine::PolygonCollider2D* collider = _polygonCollider.get()) {
    // A collider on the piece's own object is switched off, not its object.
    if (collider->gameObject() == gameObject())
      collider->SetEnabled(false);
    else
      collider->gameObject()->SetActive(false);
  }
  if (engine::MeshCollider* mesh = _colliderMeshFilter.get()) mesh->SetEnabled(true);
}

void LayerImageItem::EnsureMeshCollider() {
  if (engine::Alive(_colliderMeshFilter)) return;
  const std::shared_ptr<engine::Mesh> mesh = OriginMesh();
  if (!mesh) return;
  std::vector<std::uint32_t> indices(mesh->triangles().begin(), mesh->triangles().end());
  auto* collider = gameObject()->AddComponent<engine::MeshCollider>();
  collider->SetMesh(std::span<const engine::Vector3>(mesh->vertices()), std::span<const std::uint32_t>(indices));
  _colliderMeshFilter = collider;
}

}  // namespace colouring
