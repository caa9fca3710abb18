#include "platform/audio_manager.h"

#include "core/app_data.h"
#include "engine/slots.h"

namespace platform {
namespace {

struct AudioState {
  engine::Handle<AudioManager> instance;
  bool sound = true;
  bool music = true;
  bool read = false;
};

AudioState& State() {
  auto& state = engine::World().Get<AudioState>();
  if (!state.read) {
    state.read = true;
    state.sound = core::AppData::SoundEnabled();
    state.music = core::AppData::MusicEnabled();
  }
  return state;
}

}  // namespace

AudioManager* AudioManager::instance() { return State().instance.get(); }

bool AudioManager::SoundEnabled() { return State().sound; }
bool AudioManager::MusicEnabled() { return State().music; }

void AudioManager::SetSoundEnabled(bool enabled) {
  core::AppData::SoundEnabled(enabled);
  State().sound = enabled;
}

void AudioManager::SetMusicEnabled(bool enabled) {
  core::AppData::MusicEnabled(enabled);
  State().music = enabled;
}

void AudioManager::Awake() {
  auto& state = State();
  if (!state.instance) state.instance = engine::Ref(this);
  else if (state.instance != this) engine::Destroy(gameObject());
  state.sound = core::AppData::SoundEnabled();
  state.music = core::AppData::MusicEnabled();
}

void AudioManager::OnDestroy() {
  auto& state = State();
  if (state.instance == this) state.instance.reset();
}

}  // namespace platform
