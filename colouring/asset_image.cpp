#include "colouring/asset_image.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "colouring/layer_image_item.h"
#include "colouring/layer_symbol_item.h"
#include "colouring/numbers_model.h"
#include "core/ddebug.h"
#include "core/game_config.h"
#include "core/system_extends.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/physics3d.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/static_batching_utility.h"
#include "engine/render/vector_art_renderer.h"

namespace colouring {

namespace {

constexpr float kArtZ = 2.0f;
constexpr float kBorderZ = 0.0f;
constexpr float kPieceZ = 1.0f;

void SetZ(engine::Transform* t, float z) {
  engine::Vector3 p = t->position();
  p.z = z;
  t->SetPosition(p);
}

}  // namespace

// ---- the binder ----

void AssetImage::Bind(const engine::package::PictureData& data, engine::PictureObjects& objects) {
  if (!objects.root) return;
  auto* image = objects.root->AddComponent<AssetImage>();
  image->m_isCollider3D = data.info.isCollider3D;
  image->m_rectCalculated = data.info.rectCalculated;
  if (image->m_rectCalculated) {
    image->m_topLeftCorner = data.info.topLeft;
    image->m_bottomRightCorner = data.info.bottomRight;
    image->m_center = data.info.center;
  }
  auto nodeAt = [&](std::uint32_t node) -> engine::GameObject* {
    return node < objects.nodes.size() ? objects.nodes[node] : nullptr;
  };

  std::vector<LayerSymbolItem*> colours(data.colours.size(), nullptr);
  for (std::size_t i = 0; i < data.colours.size(); ++i) {
    const engine::package::ColourData& c = data.colours[i];
    engine::GameObject* object = nodeAt(c.node);
    if (!object) {
      core::DDebug::LogError("Picture " + objects.root->name() + ": colour " + std::to_string(i) + " has no object");
      continue;
    }
    auto* symbol = object->AddComponent<LayerSymbolItem>();
    symbol->Key = c.key;
    symbol->Color = c.color;
    symbol->ItemType = c.itemType <= 3 ? GameEnums::Symboltems(c.itemType) : GameEnums::Symboltems::Symbol;
    colours[i] = symbol;
    image->_generateSymbols.emplace_back(symbol);
  }

  for (std::size_t i = 0; i < data.art.size() && i < objects.art.size(); ++i) {
    engine::VectorArtRenderer* renderer = objects.art[i];
    if (!renderer) continue;
    image->m_art.emplace_back(renderer);
    if (data.art[i].list == engine::package::ArtList::Colored) image->m_coloredImages.emplace_back(renderer);
    if (data.art[i].list == engine::package::ArtList::Border) image->m_borders.emplace_back(renderer);
  }

  image->_images.reserve(data.pieces.size());
  for (std::size_t i = 0; i < data.pieces.size() && i < objects.pieces.size(); ++i) {
    engine::MeshRenderer* renderer = objects.pieces[i];
    if (!renderer) continue;
    const engine::package::PieceData& piece = data.pieces[i];
    auto* item = renderer->gameObject()->AddComponent<LayerImageItem>();
    item->_meshFilter = renderer->gameObject()->GetComponent<engine::MeshFilter>();
    item->_meshRenderer = renderer;
    if (i < objects.meshColliders.size()) item->_colliderMeshFilter = objects.meshColliders[i];
    if (i < objects.colliders.size()) item->_polygonCollider = objects.colliders[i];
    item->SymbolItem(piece.colour < colours.size() ? colours[piece.colour] : nullptr);
    item->Index = int(i);
    image->_images.emplace_back(item);
  }
}

// ---- Init ----

void AssetImage::Init() {
  if (core::GameConfig* config = core::GameConfig::Instance();
      config && (!config->ImageDefaultMaterial || config->NumberMeshes.empty()))
    config->LoadSceneAssets();
  if (!m_rectCalculated) {
    m_topLeftCorner = {2147483648.0f, -2147483648.0f};
    m_bottomRightCorner = {-2147483648.0f, 2147483648.0f};
  }
  if (m_coloredImages.empty() || m_borders.empty()) Classify();
  if (!m_rectCalculated) {
    CalculateBounds();
    m_center = (m_topLeftCorner + m_bottomRightCorner) * 0.5f;
  }
  InitImages();
  TintBorders();
  DropEmptySymbols();
  SortSymbols();
  if (m_numberModel && m_numberModel->Numbers.size() >= std::size_t(m_itemsAllCount)) {
    for (const auto& symbol : _generateSymbols)
      if (LayerSymbolItem* s = symbol.get()) s->EnableNumbers();
  }
  engine::StaticBatchingUtility::Combine(gameObject());
}

void AssetImage::Classify() {
  // Both lists start over: a template with one list filled in would
  // otherwise hold its renderers twice.
  m_coloredImages.clear();
  m_borders.clear();
  for (engine::VectorArtRenderer* renderer : gameObject()->GetComponentsInChildren<engine::VectorArtRenderer>(false))
    (renderer->transform()->position().z > 0 ? m_coloredImages : m_borders).emplace_back(renderer);
}

void AssetImage::CalculateBounds() {
  const engine::Matrix4x4 toRoot = transform()->worldToLocalMatrix();
  auto extend = [&](engine::VectorArtRenderer* renderer) {
    const std::shared_ptr<engine::Mesh>& mesh = renderer->mesh();
    if (!mesh || mesh->vertexCount() == 0) return;
    // The mesh's box in the picture's own units, through the renderer's transform.
    const engine::Matrix4x4 m = toRoot * renderer->transform()->localToWorldMatrix();
    const engine::Vector3 mn = mesh->bounds().min(), mx = mesh->bounds().max();
    for (const engine::Vector3 corner : {mn, mx, engine::Vector3{mn.x, mx.y, mn.z}, engine::Vector3{mx.x, mn.y, mn.z}}) {
      const engine::Vector3 p = m.MultiplyPoint(corner);
      m_topLeftCorner.x = std::min(m_topLeftCorner.x, p.x);
      m_topLeftCorner.y = std::max(m_topLeftCorner.y, p.y);
      m_bottomRightCorner.x = std::max(m_bottomRightCorner.x, p.x);
      m_bottomRightCorner.y = std::min(m_bottomRightCorner.y, p.y);
    }
  };
  auto settle = [&](const ArtList& list, float z) {
    for (const auto& handle : list) {
      engine::VectorArtRenderer* renderer = handle.get();
      if (!renderer) continue;
      SetZ(renderer->transform(), z);
      extend(renderer);
      renderer->lightProbeUsage = engine::LightProbeUsage::Off;
      renderer->reflectionProbeUsage = engine::ReflectionProbeUsage::Off;
      renderer->shadowCastingMode = engine::ShadowCastingMode::Off;
      renderer->receiveShadows = false;
      renderer->motionVectorGenerationMode = engine::MotionVectorGenerationMode::ForceNoMotion;
      renderer->allowOcclusionWhenDynamic = true;
    }
  };
  settle(m_coloredImages, kArtZ);
  settle(m_borders, kBorderZ);
}

void AssetImage::InitImages() {
  _images.clear();
  std::vector<LayerImageItem*> items = gameObject()->GetComponentsInChildren<LayerImageItem>(false);
  m_itemsAllCount = int(items.size());
  bool withoutPolygon = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    LayerImageItem* item = items[i];
    _images.emplace_back(item);
    item->AssetImagePtr = this;
    SetZ(item->transform(), kPieceZ);
    item->Initialize(int(i));
    if (!m_isCollider3D && !item->ActivatePolygonCollider()) withoutPolygon = true;
  }
  // Hit tests never mix the two kinds: one piece without a polygon sends
  // the whole picture to mesh colliders.
  if (!m_isCollider3D && withoutPolygon) {
    for (LayerImageItem* item : items) item->DeactivatePolygonCollider();
    m_isCollider3D = true;
  }
  // In 3D every piece needs a mesh collider, or it could never be filled.
  if (m_isCollider3D)
    for (LayerImageItem* item : items) item->EnsureMeshCollider();
}

void AssetImage::TintBorders() {
  const core::GameConfig* config = core::GameConfig::Instance();
  const engine::Color tint = config ? config->BorderColor : engine::Color::black();
  for (const auto& handle : m_borders) {
    engine::VectorArtRenderer* renderer = handle.get();
    if (!renderer) continue;
    for (engine::VectorLayer& layer : renderer->editGraphic().layers)
      for (engine::VectorShape& shape : layer.shapes) shape.fillColor = engine::Color32(WhiteColor);
    renderer->SetTint(tint);
    renderer->gameObject()->SetLayer(engine::kBordersLayer);
    renderer->RebuildMesh();
  }
}

void AssetImage::DropEmptySymbols() {
  std::erase_if(_generateSymbols, [](const engine::Handle<LayerSymbolItem>& handle) {
    LayerSymbolItem* symbol = handle.get();
    if (symbol && symbol->HasItems()) return false;
    if (symbol) engine::Destroy(symbol);
    return true;
  });
}

void AssetImage::SortSymbols() {
  std::stable_sort(_generateSymbols.begin(), _generateSymbols.end(),
                   [](const engine::Handle<LayerSymbolItem>& a, const engine::Handle<LayerSymbolItem>& b) {
                     return a->MaxSize() > b->MaxSize();
                   });
  for (std::size_t i = 0; i < _generateSymbols.size(); ++i) _generateSymbols[i]->Index = int(i);
}

// ---- the art switch ----

void AssetImage::DeactivateArt() {
  for (const auto& handle : m_art)
    if (engine::VectorArtRenderer* renderer = handle.get()) renderer->SetEnabled(false);
  m_nextArt = 0;
}

bool AssetImage::ActivateNextArt() {
  while (m_nextArt < m_art.size()) {
    engine::VectorArtRenderer* renderer = m_art[m_nextArt++].get();
    if (!renderer) continue;
    renderer->SetEnabled(true);
    return true;
  }
  return false;
}

// ---- progress ----

void AssetImage::OnUseSymbol(LayerSymbolItem* symbolItem, bool isProgressCheck) {
  if (!symbolItem) return;
  symbolItem->OnUseSymbol();
  ++m_itemsColoredCount;
  if (isProgressCheck) CheckProgressChange(symbolItem);
}

void AssetImage::CheckProgressChange(LayerSymbolItem* symbolItem) {
  if (!symbolItem) return;
  if (symbolItem->ItemsProgress() >= 1.0f) {
    symbolItem->IsComplete = true;
    core::SystemExtends::SafeInvoke(OnSymbolEnded, symbolItem);
    if (GlobalProgress() >= 1.0f && !m_isComplete) {
      m_isComplete = true;
      core::SystemExtends::SafeInvoke(OnEnded);
    }
  }
  core::SystemExtends::SafeInvoke(OnSymbolProgressChanged, symbolItem, symbolItem->ItemsProgress());
}

LayerSymbolItem* AssetImage::GetNextSymbol(LayerSymbolItem* /*symbol*/) const {
  for (const auto& handle : _generateSymbols)
    if (LayerSymbolItem* s = handle.get(); s && !s->IsComplete) return s;
  return nullptr;
}

void AssetImage::ActivateNextSymbol(LayerSymbolItem* symbol) {
  if (LayerSymbolItem* next = GetNextSymbol(symbol)) core::SystemExtends::SafeInvoke(OnSymbolSelected, next);
}

}  // namespace colouring
