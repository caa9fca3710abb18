/*
 * Finds the cells under a grid row when it wakes, unless SetModels has already supplied some.
 */
#include "menu/pair_ui.h"

#include "engine/ui/rect_transform.h"
#include "menu/model_ui.h"

namespace menu {

engine::ui::RectTransform* PairUI::rect() { return engine::ui::RectTransform::Of(transform()); }

void PairUI::Awake() {
  if (!m_models.empty()) return;
  for (auto* cell : GetComponentsInChildren<ModelUI>(true)) m_models.push_back(engine::Ref(cell));
}

}  // namespace menu
