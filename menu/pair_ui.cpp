#include "menu/pair_ui.h"

#include "engine/ui/rect_transform.h"

namespace menu {

engine::ui::RectTransform* PairUI::rect() { return nullptr; }

void PairUI::Awake() {}

}  // namespace menu
