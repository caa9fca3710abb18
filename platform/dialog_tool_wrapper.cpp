/*
 * Shows native alerts and brings the pressed button back to the caller's callback. ShowDialog
 * stores the callback in one of two slots, makes the listener if none lives, and tells the device
 * side which object and handler to message. That handler turns the answer into a number, takes the
 * callback out of its slot and runs it. The slots and the listener's handle sit in the world's
 * state, shared by the static methods and the listener.
 */
#include "platform/dialog_tool_wrapper.h"

#include <charconv>
#include <utility>

#include "core/ddebug.h"
#include "engine/slots.h"
#include "native/host.h"
#include "platform/detail/callbacks.h"
#include "shell/localization_manager.h"

namespace platform {
namespace {

using shell::LocalizeKeys;
using Format = shell::LocalizationManager::Format;

// These names are given to the device side as the answer's address and used again to create the
// object and register its handlers; the two uses must agree, or the answer is not delivered.
constexpr const char* kListener = "DialogPluginListener";
constexpr const char* kDeleteHandler = "DeleteDialogCallbackHandler";
constexpr const char* kGooglePlayHandler = "GooglePlayGamesCallbackHandler";

struct DialogState {
  engine::Handle<DialogToolWrapper> instance;
  DialogToolWrapper::Callback DeleteDialogCloseHandler;
  DialogToolWrapper::Callback AlertForGooglePlayGamesShown;
};

DialogState& State() { return engine::World().Get<DialogState>(); }

std::string Text(LocalizeKeys key, Format format) {
  return shell::LocalizationManager::Instance()->GetString(key, format, true);
}

// An empty slot, as after a second answer to the same dialog, only logs a warning.
void Run(const DialogToolWrapper::Callback& callback, bool value, const char* handler) {
  if (!detail::RunCallback(callback, handler, value))
    core::DDebug::LogWarning(std::string(handler) + ": no dialog waits for an answer");
}

}  // namespace

void DialogToolWrapper::ShowCustomDialog(LocalizeKeys message, LocalizeKeys button) {
  ShowCustomDialog(Text(message, Format::None), Text(button, Format::None));
}

void DialogToolWrapper::ShowCustomDialog(const std::string& message, const std::string& button) {
  native::GetHost()->CallStatic(native::classes::kDialogs, "ShowOneButtonDialog", "", message, button);
}

void DialogToolWrapper::ShowGooglePlayAlert(Callback callback) {
  ShowDialog(Slot::GooglePlayGames, Text(LocalizeKeys::backup_title, Format::None),
             Text(LocalizeKeys::backup_text, Format::None), Text(LocalizeKeys::yes, Format::None),
             Text(LocalizeKeys::backup_notnow, Format::None), std::move(callback));
}

void DialogToolWrapper::ShowGooglePlayConnectAccAlert(Callback callback) {
  ShowDialog(Slot::GooglePlayGames, "", Text(LocalizeKeys::unable_log_google_acc, Format::None),
             Text(LocalizeKeys::retry, Format::None), Text(LocalizeKeys::cancel2, Format::None), std::move(callback));
}

void DialogToolWrapper::CheckInternetConnectionAndTryAgain(Callback callback) {
  // Cancel is the first button and retry the second, so retry answers "0", which the delete
  // handler turns into true.
  ShowDialog(Slot::DeleteDialog, "", Text(LocalizeKeys::ads_video_not_loaded, Format::None),
             Text(LocalizeKeys::cancel2, Format::FirstUpper), Text(LocalizeKeys::retry, Format::FirstUpper),
             std::move(callback));
}

void DialogToolWrapper::ShowCloseGPApp(Callback callback) {
  ShowDialog(Slot::DeleteDialog, "", Text(LocalizeKeys::exit_gp_request, Format::None),
             Text(LocalizeKeys::yes, Format::FirstUpper), Text(LocalizeKeys::no, Format::FirstUpper),
             std::move(callback));
}

bool DialogToolWrapper::IsDialogVisible() {
  return native::GetHost()->CallStatic<bool>(native::classes::kDialogs, "IsShowDialog");
}

DialogToolWrapper* DialogToolWrapper::Instance() { return State().instance.get(); }

void DialogToolWrapper::ShowDialog(Slot slot, const std::string& title, const std::string& message,
                                   const std::string& first, const std::string& second, Callback callback) {
  auto& state = State();
  (slot == Slot::GooglePlayGames ? state.AlertForGooglePlayGamesShown : state.DeleteDialogCloseHandler) =
      std::move(callback);
  // The listener must exist before the dialog is shown, since its Awake registers the handlers
  // that the answer is sent to.
  if (!Instance()) {
    auto object = engine::GameObject::Create(kListener);
    engine::DontDestroyOnLoad(object.get());
    object->AddComponent<DialogToolWrapper>();
  }
  native::GetHost()->CallStatic(native::classes::kDialogs, "ShowDialog", title, message, first, second, kListener,
                                slot == Slot::GooglePlayGames ? kGooglePlayHandler : kDeleteHandler);
}

int DialogToolWrapper::ButtonIndex(const std::string& buttonIndexS) {
  int value = 0;
  const char* end = buttonIndexS.data() + buttonIndexS.size();
  const auto [ptr, ec] = std::from_chars(buttonIndexS.data(), end, value);
  // Parsing stops at the first character that is not a digit, so "1x" gives 1 with ptr short of
  // the end; an overflow shows in ec.
  if (buttonIndexS.empty() || ec != std::errc() || ptr != end) {
    core::DDebug::LogWarning("Dialog answer \"" + buttonIndexS + "\" is not a button; taken as the second");
    return 0;
  }
  return value;
}

void DialogToolWrapper::Awake() {
  State().instance = engine::Ref(this);
  RegisterMessage(kDeleteHandler, &DialogToolWrapper::DeleteDialogCallbackHandler);
  RegisterMessage(kGooglePlayHandler, &DialogToolWrapper::GooglePlayGamesCallbackHandler);
}

void DialogToolWrapper::DeleteDialogCallbackHandler(const std::string& buttonIndexS) {
  // True means the second button here, the reverse of the Google Play handler: "0" gives true and
  // "1" gives false. Unreadable text becomes 0, so it gives true as well.
  const bool second = ButtonIndex(buttonIndexS) == 0;
  // The slot is emptied first, so a callback that opens another dialog of this kind can store a
  // new one without losing it.
  Run(std::exchange(State().DeleteDialogCloseHandler, nullptr), second, kDeleteHandler);
}

void DialogToolWrapper::GooglePlayGamesCallbackHandler(const std::string& buttonIndexS) {
  const bool first = ButtonIndex(buttonIndexS) == 1;
  Run(std::exchange(State().AlertForGooglePlayGamesShown, nullptr), first, kGooglePlayHandler);
}

}  // namespace platform
