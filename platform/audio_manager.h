#pragma once
// AudioManager: the player's sound and music switches (kept in AppData as
// "sounds" and "music") and the sound hooks the interface calls. The app
// plays no sound: every hook returns at once. One instance is kept; a
// second one destroys its own object. Main thread only.

#include "engine/object.h"

namespace platform {

class AudioManager : public engine::Component {
 public:
  static AudioManager* instance();

  // The switches as read at the last AudioManager's creation (or set since).
  static bool SoundEnabled();
  static bool MusicEnabled();
  // Stores the switch in AppData and in the property.
  static void SetSoundEnabled(bool enabled);
  static void SetMusicEnabled(bool enabled);

  static void PlayClick() {}
  static void PlayPopup() {}
  static void PlayReturn() {}
  static void PlaySet() {}
  static void PlayStep() {}
  static void PlayNewPuzzles() {}
  static void PlayFireworks() {}

  // A tool: every button of the loaded scenes that is not an AudioButton
  // gives way to one on its object ("Updated: <root/.../object>" logged).
  void UpdateButtons();

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace platform
