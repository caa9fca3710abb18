#include "menu/swipe_receiver.h"

namespace menu {

void SwipeReceiver::OnBeginDrag(PointerEventData&) {}
void SwipeReceiver::OnDrag(PointerEventData&) {}
void SwipeReceiver::OnEndDrag(PointerEventData&) {}
engine::GameObject* SwipeReceiver::EnclosingScroll() const { return nullptr; }

}  // namespace menu
