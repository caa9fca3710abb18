/*
 * Asks what to do with a begun picture and carries out the answer. Show keeps the work and both
 * callbacks in a state shared through the world, because the sheet hands OnAnswer nothing but the
 * choice; OnAnswer reads them back and clears the picture.
 */
#include "shell/delete_dialog.h"

#include <utility>

#include "core/system_extends.h"
#include "engine/slots.h"
#include "engine/task.h"
#include "platform/action_sheet_wrapper.h"
#include "platform/event_manager.h"
#include "shell/picture_hooks.h"
#include "shell/scene_tools.h"
#include "works/cloud_manager.h"
#include "works/work_data.h"

namespace shell {

namespace {

struct DialogState {
  std::shared_ptr<works::WorkData> currentWork;
  std::function<void()> m_loadCallback;
  std::function<void()> m_deleteCallback;
};
DialogState& State() { return engine::World().Get<DialogState>(); }

// Clears the picture's progress (then `done`) and starts the deletion of its
// cloud copy; neither waits for the other.
void ClearWork(const std::shared_ptr<works::WorkData>& work, std::function<void()> done) {
  PictureHooks::ClearImageProgress(work->ImageID, std::move(done));
  engine::Forget(works::CloudManager::DeleteWork(work));
}

void OnAnswer(platform::ActionSheetResult answer) {
  DialogState& state = State();
  // This copy keeps the work alive even if a callback opens another sheet and replaces the state.
  const auto work = state.currentWork;
  if (!work) return;
  switch (answer) {
    case platform::ActionSheetResult::Restart: {
      // Input is off until the progress is cleared and the restart callback has run; the callback
      // is captured by copy, so a later Show cannot swap it.
      SceneTools::DisableEventSystem();
      ClearWork(work, [restart = state.m_loadCallback] {
        core::SystemExtends::SafeInvoke(restart);
        SceneTools::EnableEventSystem();
      });
      break;
    }
    case platform::ActionSheetResult::Delete:
      ClearWork(work, state.m_deleteCallback);
      platform::EventManager::SendEvent(platform::EventToken::picture_deleted);
      break;
    default:
      break;
  }
}

}  // namespace

void DeleteImageDialog::Show(std::shared_ptr<works::WorkData> work, std::function<void()> loadCallback,
                             std::function<void()> deleteCallback) {
  // A refused call leaves the state of the previous sheet as it was.
  if (!work || !work->IsBegined()) return;
  DialogState& state = State();
  state.currentWork = std::move(work);
  state.m_loadCallback = std::move(loadCallback);
  state.m_deleteCallback = std::move(deleteCallback);
  platform::ActionSheetWrapper::ShowSavedWorkActionSheet(OnAnswer);
}

std::shared_ptr<works::WorkData> DeleteImageDialog::CurrentWork() { return State().currentWork; }

}  // namespace shell
