/*
 * Keeps the sound and music switches in one state per world, filled from AppData on first use, so
 * the static getters work with no AudioManager alive. The setters write AppData and then the
 * cached copy. The same state holds the handle of the kept instance, which Awake claims and
 * OnDestroy gives up.
 */
#include "platform/audio_manager.h"

#include <string>

#include "core/app_data.h"
#include "core/ddebug.h"
#include "engine/slots.h"
#include "engine/ui/button.h"
#include "platform/audio_button.h"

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

void AudioManager::UpdateButtons() {
  for (auto* button : engine::FindObjectsOfType<engine::ui::Button>(true)) {
    if (dynamic_cast<AudioButton*>(button)) continue;
    engine::GameObject* object = button->gameObject();
    std::string path = object->name();
    for (const engine::GameObject* p = object->parent(); p; p = p->parent()) path = p->name() + "/" + path;
    // The object and its path are read before this line, because the button pointer is dead after
    // it.
    engine::DestroyImmediate(button);
    object->AddComponent<AudioButton>();
    core::DDebug::Log("Updated: " + path + "\n");
  }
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
  // A duplicate being destroyed must not clear the handle of the kept instance.
  if (state.instance == this) state.instance.reset();
}

}  // namespace platform
