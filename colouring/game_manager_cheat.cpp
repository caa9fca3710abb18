/*
 * Fills the remaining pieces of the open picture in one go, if the configuration switches the
 * cheat on. The pieces go through TryClick first, and the symbols' progress is checked afterwards.
 * Without a configuration or a picture it only logs a warning.
 */
#include "colouring/game_manager.h"

#include "colouring/asset_image.h"
#include "colouring/layer_image_item.h"
#include "colouring/layer_symbol_item.h"
#include "core/ddebug.h"
#include "core/game_config.h"

namespace colouring {

void GameManager::CheatClicked() {
  const core::GameConfig* config = core::GameConfig::Instance();
  if (!config || !config->CheatColoring) {
    core::DDebug::LogWarning("CheatClicked: the colouring cheat is off");
    return;
  }
  AssetImage* picture = Picture();
  if (!picture) {
    core::DDebug::LogWarning("CheatClicked: no picture is open");
    return;
  }
  // Copies: a fill may end the picture, and the ending may change the lists.
  const AssetImage::Pieces pieces = picture->GetImages();
  for (const auto& piece : pieces) {
    LayerImageItem* item = piece.get();
    // IsComplete is read at each turn, so a piece finished by an earlier fill is skipped.
    if (item && !item->IsComplete) TryClick(item, true, true, false, false);
  }
  const AssetImage::Symbols symbols = picture->GetSymbols();
  for (const auto& symbol : symbols)
    if (LayerSymbolItem* item = symbol.get()) picture->CheckProgressChange(item);
}

}  // namespace colouring
