#include "debug/long_tap_receiver.h"

namespace debug {

void LongTapReceiver::OnPointerDown(engine::ui::PointerEventData&) {}
void LongTapReceiver::OnPointerUp(engine::ui::PointerEventData&) {}

}  // namespace debug
