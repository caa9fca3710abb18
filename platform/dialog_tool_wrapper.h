#pragma once
// DialogToolWrapper: native alert dialogs through the device side's dialog
// plugin. A one-button dialog has no answer; a two-button one answers "1"
// for its first button and "0" for its second, as a message to the listener
// object "DialogPluginListener" (made at the first such dialog, kept for
// the run). Any other answer, a dismissal included, counts as the second
// button. A callback is cleared before it runs, so each dialog is answered
// once; a new dialog of the same kind replaces a pending callback.
// Main thread only.

#include <functional>
#include <optional>
#include <string>

#include "engine/object.h"
#include "shell/localize_keys.h"

namespace platform {

class DialogToolWrapper : public engine::Component {
 public:
  using Callback = std::function<void(bool)>;

  static void ShowCustomDialog(shell::LocalizeKeys message, shell::LocalizeKeys button);
  static void ShowCustomDialog(const std::string& message, const std::string& button);
  // The cloud-backup question: true for the first button (yes).
  static void ShowGooglePlayAlert(Callback callback);
  // Sign-in failed: true for the first button (retry).
  static void ShowGooglePlayConnectAccAlert(Callback callback);
  // No connection: true for the second button (retry).
  static void CheckInternetConnectionAndTryAgain(Callback callback);
  // The exit question: true for the second button (no: stay).
  static void ShowCloseGPApp(Callback callback);
  static bool IsDialogVisible();
  static void CloseAlert() {}

  // The button an answer names: 1 for the first, 0 for the second (also for
  // any answer that is not a whole number, logged).
  static int ButtonIndex(const std::string& buttonIndexS);

  // The listener, when one has been made and lives.
  static DialogToolWrapper* Instance();

  void DeleteDialogCallbackHandler(const std::string& buttonIndexS);
  void GooglePlayGamesCallbackHandler(const std::string& buttonIndexS);

 protected:
  void Awake() override;

 private:
  enum class Slot { GooglePlayGames, DeleteDialog };
  static void ShowDialog(Slot slot, const std::string& title, const std::string& message, const std::string& first,
                         const std::string& second, Callback callback);
};

}  // namespace platform
