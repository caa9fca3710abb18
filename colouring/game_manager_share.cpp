// GameManager: the game screen's share control.

#include "colouring/game_manager.h"

namespace colouring {

engine::Task<void> GameManager::UIShare() { co_return; }

}  // namespace colouring
