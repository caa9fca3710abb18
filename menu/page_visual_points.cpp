#include "menu/page_visual_points.h"

namespace menu {

void PageVisualPoints::ReInit() {}
void PageVisualPoints::OnSelectIndex(int) {}
void PageVisualPoints::Start() {}

}  // namespace menu
