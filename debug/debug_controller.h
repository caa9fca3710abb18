#pragma once
// DebugController: the two debug toggles of a scene. The long-press
// receivers flip them on the last controller made (Instance); the console
// draws its button only while EnableDebugTexts is on. Each new controller
// starts with both off.

#include "engine/event.h"
#include "engine/object.h"

namespace debug {

class DebugController : public engine::Component {
 public:
  // The controller made last that still lives; null when there is none.
  static DebugController* Instance();

  // Raised with the new value when the toggle flips (the run's world).
  static engine::Event<bool>& OnEnableDebugTexts();
  static engine::Event<bool>& OnEnableLogView();

  // Shows the console's button.
  bool EnableDebugTexts = false;
  // Offered to the subscribers of OnEnableLogView.
  bool EnableLogView = false;

  // Flips EnableDebugTexts and raises OnEnableDebugTexts.
  void ClickDebugTexts();
  // Flips EnableLogView and raises OnEnableLogView.
  void ClickLogView();
  // Deletes every key of the preference store.
  void ClearPrefs();

 protected:
  void Awake() override;
};

}  // namespace debug
