#include "colouring/game_manager.h"

namespace colouring {

void GameManager::CheatClicked() {}

}  // namespace colouring
