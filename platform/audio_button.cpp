/*
 * Subscribes the shared click hook once the base button has started.
 */
#include "platform/audio_button.h"

#include "platform/audio_manager.h"

namespace platform {

void AudioButton::Start() {
  Button::Start();
  m_click = onClick.Subscribe([] { AudioManager::PlayClick(); });
}

}  // namespace platform
