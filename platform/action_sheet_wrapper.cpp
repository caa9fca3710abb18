/*
 * Shows a native sheet of localized buttons and turns the index of the chosen one into an
 * ActionSheetResult for the caller. One callback slot, kept in the engine's World, serves both
 * kinds of sheet. Show fills the slot and names the listener and handler that the reply should
 * reach; the handler maps the index, and Answer empties the slot and runs the callback. ForceClose
 * uses the same path with Cancel.
 */
#include "platform/action_sheet_wrapper.h"

#include <utility>
#include <vector>

#include "core/ddebug.h"
#include "engine/slots.h"
#include "native/host.h"
#include "platform/detail/callbacks.h"
#include "shell/localization_manager.h"

namespace platform {
namespace {

using shell::LocalizeKeys;
using Format = shell::LocalizationManager::Format;

// These names are sent to the plugin as the reply's address, so the object created in Show and the
// messages registered in Awake must use the same ones.
constexpr const char* kListener = "ActionSheetListener";
constexpr const char* kSavedWorkHandler = "ShowSavedWorkActionSheetCallbackHandler";
constexpr const char* kContinueHandler = "SavedWorkContinueActionSheetCallbackHandler";

struct SheetState {
  engine::Handle<ActionSheetWrapper> instance;
  ActionSheetWrapper::Callback Callback;
};

SheetState& State() { return engine::World().Get<SheetState>(); }

void Show(const std::vector<LocalizeKeys>& buttons, const char* handler, ActionSheetWrapper::Callback callback) {
  // Stored before the plugin is called, so that a reply finds the callback in place.
  State().Callback = std::move(callback);
  auto* localization = shell::LocalizationManager::Instance();
  native::Texts texts;
  for (LocalizeKeys key : buttons) texts.push_back(localization->GetString(key, Format::FirstUpper));
  const std::string header = localization->GetString(LocalizeKeys::start_over_action_sheet_header, Format::FirstUpper);
  // The listener has to exist before the call, since the reply is addressed to it by name.
  if (!ActionSheetWrapper::Instance()) engine::GameObject::Create(kListener)->AddComponent<ActionSheetWrapper>();
  // Counted before the call because texts is moved in the same argument list, where the order of
  // evaluation is not fixed.
  const auto count = static_cast<std::int32_t>(texts.size());
  native::GetHost()->CallStatic(native::classes::kDialogs, "ShowActionSheet", header, count, std::move(texts),
                                kListener, handler);
}

void Answer(ActionSheetResult result, const char* from) {
  // The exchange empties the slot before the callback runs, so a callback may open another sheet
  // without its new callback being erased afterwards.
  if (!detail::RunCallback(std::exchange(State().Callback, nullptr), from, result))
    core::DDebug::LogWarning(std::string(from) + ": no sheet waits for an answer");
}

}  // namespace

void ActionSheetWrapper::ShowSavedWorkActionSheet(Callback callback) {
  // The order of the buttons fixes the indexes that the matching handler decodes; change both
  // together.
  Show({LocalizeKeys::restart, LocalizeKeys::delete_, LocalizeKeys::cancel2}, kSavedWorkHandler, std::move(callback));
}

void ActionSheetWrapper::ShowSavedWorkContinueActionSheet(Callback callback) {
  Show({LocalizeKeys::continue2, LocalizeKeys::restart, LocalizeKeys::delete_, LocalizeKeys::cancel2},
       kContinueHandler, std::move(callback));
}

void ActionSheetWrapper::ForceClose() {
  native::GetHost()->CallStatic(native::classes::kDialogs, "HideDialog");
  // Without this test, closing when no sheet is waiting, as on an ordinary pause, would log the
  // warning in Answer.
  if (State().Callback) Answer(ActionSheetResult::Cancel, "ForceClose");
}

ActionSheetWrapper* ActionSheetWrapper::Instance() { return State().instance.get(); }

void ActionSheetWrapper::Awake() {
  State().instance = engine::Ref(this);
  RegisterMessage(kSavedWorkHandler, &ActionSheetWrapper::ShowSavedWorkActionSheetCallbackHandler);
  RegisterMessage(kContinueHandler, &ActionSheetWrapper::SavedWorkContinueActionSheetCallbackHandler);
}

void ActionSheetWrapper::OnApplicationPause(bool paused) {
  if (paused) ForceClose();
}

void ActionSheetWrapper::ShowSavedWorkActionSheetCallbackHandler(const std::string& buttonIndex) {
  // The index is compared as text, and whatever is not listed counts as Cancel: "2" is the Cancel
  // button, and an empty text ends there too.
  const ActionSheetResult result = buttonIndex == "0"   ? ActionSheetResult::Restart
                                   : buttonIndex == "1" ? ActionSheetResult::Delete
                                                        : ActionSheetResult::Cancel;
  Answer(result, kSavedWorkHandler);
}

void ActionSheetWrapper::SavedWorkContinueActionSheetCallbackHandler(const std::string& buttonIndex) {
  // Continue comes first on this sheet and shifts the others by one: "1" means Restart here but
  // Delete on the sheet without Continue. That is why each sheet has its own handler.
  const ActionSheetResult result = buttonIndex == "0"   ? ActionSheetResult::Continue
                                   : buttonIndex == "1" ? ActionSheetResult::Restart
                                   : buttonIndex == "2" ? ActionSheetResult::Delete
                                                        : ActionSheetResult::Cancel;
  Answer(result, kContinueHandler);
}

}  // namespace platform
