/*
 * Attaches a picture's components to a freshly built object tree, then counts its filled pieces.
 * Bind joins the package data to the built objects by index and fills the handle lists that the
 * other methods read. Init therefore has to come after Bind; it numbers the pieces and colours.
 * OnUseSymbol then raises the counters and can pass on to CheckProgressChange, which raises the
 * colour and picture events.
 */
#include "colouring/asset_image.h"

#include "colouring/layer_image_item.h"
#include "colouring/layer_symbol_item.h"
#include "colouring/numbers_model.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/physics3d.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/vector_art_renderer.h"

namespace colouring {

const engine::Color AssetImage::WhiteColor{1, 1, 1, 1};

namespace {
// An index past the end reads as null, so a missing object drops one link instead of reading
// beyond the list.
template <class T>
T* At(const std::vector<T*>& list, std::size_t index) {
  return index < list.size() ? list[index] : nullptr;
}
}  // namespace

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
  for (std::size_t i = 0; i < data.art.size() && i < objects.art.size(); ++i) {
    if (!objects.art[i]) continue;
    if (data.art[i].list == engine::package::ArtList::Colored) image->m_coloredImages.push_back(engine::Ref(objects.art[i]));
    if (data.art[i].list == engine::package::ArtList::Border) image->m_borders.push_back(engine::Ref(objects.art[i]));
  }
  // Holds a null for a colour that could not be placed, so the pieces' colour indexes still match.
  // If colour 1 has no node, colour 2 stays in slot 2 here but takes slot 1 in _generateSymbols.
  std::vector<LayerSymbolItem*> colours;
  for (const auto& colour : data.colours) {
    engine::GameObject* node = At(objects.nodes, colour.node);
    LayerSymbolItem* symbol = node ? node->AddComponent<LayerSymbolItem>() : nullptr;
    if (symbol) {
      symbol->Key = colour.key;
      symbol->Color = colour.color;
      symbol->ItemType = static_cast<GameEnums::Symboltems>(colour.itemType);
      image->_generateSymbols.push_back(engine::Ref(symbol));
    }
    colours.push_back(symbol);
  }
  image->_images.reserve(objects.pieces.size());
  for (std::size_t i = 0; i < objects.pieces.size(); ++i) {
    engine::MeshRenderer* renderer = objects.pieces[i];
    if (!renderer) continue;
    auto* piece = renderer->gameObject()->AddComponent<LayerImageItem>();
    piece->_meshRenderer = engine::Ref(renderer);
    piece->_meshFilter = engine::Ref(renderer->gameObject()->GetComponent<engine::MeshFilter>());
    if (auto* c = At(objects.meshColliders, i)) piece->_colliderMeshFilter = engine::Ref(c);
    if (auto* c = At(objects.colliders, i)) piece->_polygonCollider = engine::Ref(c);
    if (i < data.pieces.size()) piece->SymbolItem(At(colours, data.pieces[i].colour));
    image->_images.push_back(engine::Ref(piece));
  }
}

// The least of the model until its full build lands: pieces indexed in
// their list order, counters and progress events.
void AssetImage::Init() {
  InitImages();
  for (std::size_t i = 0; i < _generateSymbols.size(); ++i)
    if (auto* symbol = _generateSymbols[i].get()) symbol->Index = static_cast<int>(i);
}

void AssetImage::InitImages() {
  m_itemsAllCount = static_cast<int>(_images.size());
  for (int i = 0; i < m_itemsAllCount; ++i) {
    LayerImageItem* piece = _images[static_cast<std::size_t>(i)].get();
    if (!piece) continue;
    piece->AssetImagePtr = engine::Ref(this);
    piece->Initialize(i);
    if (!m_isCollider3D) piece->ActivatePolygonCollider();
  }
}

// Without the check the counters rise silently. A caller that fills many pieces this way has to
// call CheckProgressChange for the colours afterwards.
void AssetImage::OnUseSymbol(LayerSymbolItem* symbolItem, bool isProgressCheck) {
  if (!symbolItem) return;
  symbolItem->OnUseSymbol();
  ++m_itemsColoredCount;
  if (isProgressCheck) CheckProgressChange(symbolItem);
}

void AssetImage::CheckProgressChange(LayerSymbolItem* symbolItem) {
  if (!symbolItem) return;
  if (symbolItem->ItemsProgress() >= 1.f) {
    // Set before the event, so a handler that asks for the next colour is not given this one.
    symbolItem->IsComplete = true;
    OnSymbolEnded.Invoke(symbolItem);
    // m_isComplete lets OnEnded fire once, even if a full colour is checked again. With 40 pieces,
    // 39 filled give 0.975 and the 40th gives 1.
    if (GlobalProgress() >= 1.f && !m_isComplete) {
      m_isComplete = true;
      OnEnded.Invoke();
    }
  }
  OnSymbolProgressChanged.Invoke(symbolItem, symbolItem->ItemsProgress());
}

LayerSymbolItem* AssetImage::GetNextSymbol(LayerSymbolItem*) const {
  // Each search starts at the front, so a colour left unfinished earlier comes before later ones.
  for (const auto& symbol : _generateSymbols)
    if (auto* s = symbol.get(); s && !s->IsComplete) return s;
  return nullptr;
}

void AssetImage::ActivateNextSymbol(LayerSymbolItem* symbol) {
  if (auto* next = GetNextSymbol(symbol)) OnSymbolSelected.Invoke(next);
}

}  // namespace colouring
