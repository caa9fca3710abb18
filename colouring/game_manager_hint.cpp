// GameManager: the hint's flight to an unfilled piece.

#include "colouring/game_manager.h"
#include "colouring/layer_image_item.h"

namespace colouring {

LayerImageItem* GameManager::HintTarget() const { return nullptr; }
engine::Task<void> GameManager::DoHintBonus() { co_return; }

}  // namespace colouring
