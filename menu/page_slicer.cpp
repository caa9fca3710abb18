#include "menu/page_slicer.h"

namespace menu {

void PageSlicer::OnSetState(int) {}
void PageSlicer::SetStateForce(int) {}
void PageSlicer::ApplyPage(int) {}
void PageSlicer::UpdateVariables() {}
void PageSlicer::Awake() {}
engine::Task<void> PageSlicer::AfterCreation() { co_return; }
engine::Task<void> PageSlicer::Slide(float, int) { co_return; }
void PageUI::Start() {}

}  // namespace menu
