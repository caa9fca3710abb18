// CloudManager: the connect-backup prompt, run on scene loads.

#include "catalogue/internet_connection.h"
#include "core/app_data.h"
#include "core/ddebug.h"
#include "engine/scheduler.h"
#include "platform/dialog_tool_wrapper.h"
#include "shell/scene_tools.h"
#include "works/cloud_manager.h"
#include "works/saved_works_list.h"

namespace works {

using core::DDebug;

namespace {

// More than half of the picture's pieces filled.
bool IsWellFilled(const WorkData& work) {
  // The zero test guards the division. Exactly half is not enough: 50 of 100 fails and 51 passes.
  return work.TotalCount() != 0 &&
         static_cast<double>(work.ProgressCount()) / static_cast<double>(work.TotalCount()) > 0.5;
}

}  // namespace

void CloudManager::SceneLoadedHandler(shell::BuildScene scene) {
  if (core::AppData::GooglePlayGamesAvailable()) {
    m_sceneLoaded = {};
    m_promptSubscribed = false;
    return;
  }
  // PromptForBackup can wait a long time for a connection; m_prompting keeps another menu load
  // from starting a second prompt meanwhile.
  if (scene != shell::BuildScene::Menu || m_prompting) return;
  StartTask(PromptForBackup(scene));
}

engine::Task<void> CloudManager::PromptForBackup(shell::BuildScene scene) {
  (void)scene;
  auto self = engine::Ref(this);
  // The first prompt needs 5 well-filled works. Once it has been shown, the next one needs 20.
  const int threshold = core::AppData::GooglePlayAlert5ImagesShown() ? 20 : 5;
  auto index = Index();
  if (!index || !index->Saves || static_cast<int>(index->Saves->Count()) < threshold) co_return;
  m_prompting = true;
  // The ids are copied because the loop below suspends at each load, and the index may change in
  // between.
  std::vector<std::string> ids;
  for (const auto& [id, info] : *index->Saves) ids.push_back(id);
  int count = 0;
  for (const auto& id : ids) {
    if (count >= threshold) break;
    WorkDataPtr work = co_await index->WorkOfImageId(id);
    if (!engine::Alive(self)) co_return;
    if (work && IsWellFilled(*work)) ++count;
  }
  if (count < threshold) {
    m_prompting = false;
    co_return;
  }
  while (shell::SceneTools::ActiveScene == shell::BuildScene::Menu && !catalogue::InternetConnection::IsAvailable()) {
    co_await engine::Seconds(1.0);
    if (!engine::Alive(self)) co_return;
  }
  // Cleared before the checks below, so that leaving the menu during the wait still lets a later
  // menu load try again.
  m_prompting = false;
  if (shell::SceneTools::ActiveScene != shell::BuildScene::Menu) co_return;
  // The backup may have been turned on during the wait, which makes the question pointless.
  if (core::AppData::GooglePlayGamesAvailable()) co_return;
  platform::DialogToolWrapper::ShowGooglePlayAlert([](bool yes) {
    if (!yes) return;
    core::AppData::GooglePlayGamesAvailable(true);
    engine::Forget(UpdateCloud(true, true));
  });
  core::AppData::GooglePlayAlert5ImagesShown(true);
  // At 20 works this was the last prompt: the flag ends the subscription below and keeps Awake
  // from making a new one.
  if (count >= 20) core::AppData::GooglePlayGamesAlertShown(true);
  if (core::AppData::GooglePlayGamesAlertShown()) {
    m_sceneLoaded = {};
    m_promptSubscribed = false;
  }
}

}  // namespace works
