/*
 * Reads one config flag at creation and applies it to each listed component and its object.
 */
#include "debug/cheat_component.h"

#include "core/game_config.h"

namespace debug {

void CheatComponent::Awake() {
  const core::GameConfig* config = core::GameConfig::Instance();
  // A missing config counts as off.
  const bool on = config && config->CheatColoring;
  for (const auto& handle : m_components) {
    engine::Component* component = handle.get();
    if (!component) continue;
    component->gameObject()->SetActive(on);
    component->SetEnabled(on);
  }
}

}  // namespace debug
