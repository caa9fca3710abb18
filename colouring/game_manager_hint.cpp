// GameManager: the hint's flight to an unfilled piece.

#include <algorithm>
#include <vector>

#include "colouring/asset_image.h"
#include "colouring/game_manager.h"
#include "colouring/layer_image_item.h"
#include "colouring/layer_symbol_item.h"
#include "colouring/zoom_camera.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "shell/scene_tools.h"

namespace colouring {
namespace {

// The colour's unfilled pieces, smallest first; equal sizes keep the
// colour's own order.
std::vector<LayerImageItem*> Unfilled(const LayerSymbolItem* symbol) {
  std::vector<LayerImageItem*> pieces;
  if (!symbol) return pieces;
  for (const auto& handle : symbol->GetItems())
    if (LayerImageItem* piece = handle.get(); piece && !piece->IsComplete) pieces.push_back(piece);
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const LayerImageItem* a, const LayerImageItem* b) { return a->SizeMagnitude() < b->SizeMagnitude(); });
  return pieces;
}

// Input stays locked and the camera slow for the flight, also when the
// flight is cut short.
class HintFlight {
 public:
  explicit HintFlight(ZoomCamera* zoom) : m_zoom(engine::Ref(zoom)) {
    shell::SceneTools::DisableEventSystem();
    if (auto* z = m_zoom.get()) z->SetSlowMoving(true);
  }
  ~HintFlight() {
    if (auto* z = m_zoom.get()) z->SetSlowMoving(false);
    shell::SceneTools::EnableEventSystem();
  }
  HintFlight(const HintFlight&) = delete;
  HintFlight& operator=(const HintFlight&) = delete;

 private:
  engine::Handle<ZoomCamera> m_zoom;
};

}  // namespace

LayerImageItem* GameManager::HintTarget() const {
  std::vector<LayerImageItem*> candidates = Unfilled(CurrentSelectedSymbol());
  if (candidates.empty()) {
    if (const AssetImage* picture = Picture())
      for (const auto& handle : picture->GetSymbols()) {
        candidates = Unfilled(handle.get());
        if (!candidates.empty()) break;
      }
  }
  if (candidates.empty()) return nullptr;

  const ZoomCamera* zoom = ZoomCameraPtr();
  if (const engine::Camera* camera = zoom ? zoom->CameraPtr() : nullptr) {
    const engine::Vector3 bottomLeft = camera->ScreenToWorldPoint({0, 0, 0});
    const engine::Vector3 topRight = camera->ScreenToWorldPoint(
        {static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height()), 0});
    for (LayerImageItem* piece : candidates) {
      const engine::Vector3 at = piece->transform()->position();
      if (bottomLeft.x < at.x && at.x < topRight.x && bottomLeft.y < at.y && at.y < topRight.y) return piece;
    }
  }
  return candidates.front();
}

engine::Task<void> GameManager::DoHintBonus() {
  LayerImageItem* target = HintTarget();
  if (!target) co_return;
  if (LayerSymbolItem* colour = target->SymbolItem(); colour && colour != CurrentSelectedSymbol())
    OnSelectedSymbol(colour);
  ZoomCamera* zoom = ZoomCameraPtr();
  if (!zoom) co_return;
  const engine::Vector3 at = target->transform()->position();
  const float size = target->SizeMagnitude();
  HintFlight flight(zoom);
  auto arrive = zoom->ZoomToElement({at.x, at.y}, size);
  co_await arrive;
}

}  // namespace colouring
