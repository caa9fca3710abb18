#include "menu/varnet_scroll_rect.h"

namespace menu {

void VarnetScrollRect::ReInit(bool, bool) {}
void VarnetScrollRect::SetContentSize() {}
void VarnetScrollRect::UpdateImageIndex() {}
void VarnetScrollRect::UpdateScale(bool) {}
void VarnetScrollRect::PrevButtonClick(bool) {}
void VarnetScrollRect::NextButtonClick(bool) {}
void VarnetScrollRect::SetIndex(int) {}
void VarnetScrollRect::MoveToIndex(int) {}
void VarnetScrollRect::PublicSetDirty() { SetDirty(); }
void VarnetScrollRect::OnBeginDrag(PointerEventData&) {}
void VarnetScrollRect::OnDrag(PointerEventData&) {}
void VarnetScrollRect::OnEndDrag(PointerEventData&) {}
void VarnetScrollRect::OnPointerDown(PointerEventData&) {}
void VarnetScrollRect::Update() {}
float VarnetScrollRect::Width(int) const { return 0; }
float VarnetScrollRect::Height(int) const { return 0; }
float VarnetScrollRect::ConvertDelta(float delta) const { return delta; }
engine::Vector2 VarnetScrollRect::ContentPosition() const { return {}; }
void VarnetScrollRect::MoveContent(float) {}
void VarnetScrollRect::StepMove(float) {}
engine::Task<void> VarnetScrollRect::StepMoveSteps(float) { co_return; }
engine::Task<void> VarnetScrollRect::MoveToIndexSteps(int) { co_return; }

}  // namespace menu
