#include "debug/cheat_component.h"

namespace debug {

void CheatComponent::Awake() {}

}  // namespace debug
