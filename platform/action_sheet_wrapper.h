#pragma once
// ActionSheetWrapper: native action sheets through the dialog plugin. The
// chosen button's index comes back as a message to the listener object
// "ActionSheetListener" (made at the first sheet, gone with the scene, made
// again when a later sheet finds it gone). The callback is cleared before
// it runs, so a sheet is answered once; ForceClose, also run when the app
// is paused, answers a sheet still open with Cancel. Main thread only.

#include <functional>
#include <string>

#include "engine/object.h"

namespace platform {

// Photo is the completion window's share of a photograph.
enum class ActionSheetResult { Restart, Continue, Delete, Cancel, Photo = 7 };

class ActionSheetWrapper : public engine::Component {
 public:
  using Callback = std::function<void(ActionSheetResult)>;

  // Restart, Delete, Cancel.
  static void ShowSavedWorkActionSheet(Callback callback);
  // Continue, Restart, Delete, Cancel.
  static void ShowSavedWorkContinueActionSheet(Callback callback);
  // Hides what the plugin shows; a sheet waiting for its answer gets Cancel.
  static void ForceClose();

  static ActionSheetWrapper* Instance();

  void ShowSavedWorkActionSheetCallbackHandler(const std::string& buttonIndex);
  void SavedWorkContinueActionSheetCallbackHandler(const std::string& buttonIndex);

 protected:
  void Awake() override;
  void OnApplicationPause(bool paused) override;
};

}  // namespace platform
