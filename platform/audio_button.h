#pragma once
// AudioButton: a button that calls AudioManager::PlayClick on every click,
// besides its own click handlers.

#include "engine/event.h"
#include "engine/ui/button.h"

namespace platform {

class AudioButton : public engine::ui::Button {
 protected:
  void Start() override;

 private:
  engine::Subscription m_click;
};

}  // namespace platform
