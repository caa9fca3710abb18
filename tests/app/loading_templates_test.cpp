// The opening path's pieces as zelvo's start builds them: the toast of the
// first scene, the catalogue behind the picture hooks, and the loading
// window from its template. With ZELVO_LOADING_SHOTS set to a folder, the
// window and the toast are also written there as PNGs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/composition.h"
#include "app/templates/app_templates.h"
#include "engine/object.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "shell/alert_toast.h"
#include "shell/alert_toast_animator.h"
#include "shell/languaged_text.h"
#include "shell/loading_window.h"
#include "shell/localization_manager.h"
#include "shell/main_manager.h"
#include "shell/picture_hooks.h"
#include "shell/scene_tools.h"
#include "shell/windows_manager.h"
#include "tests/app/game_boot_support.h"
#include "works/work_data.h"

namespace {

using shell::LocalizeKeys;

class LoadingBoot : public app_test::GameBoot {
 protected:
  LoadingBoot() : GameBoot("zelvo-loading", "ZELVO_LOADING_SHOTS") {}
};

TEST_F(LoadingBoot, TheStartMakesTheToastAndFillsThePictureHooks) {
  ASSERT_NE(BootForWindows(), nullptr);
  auto* toast = shell::TilvaneAlert::Instance();
  ASSERT_NE(toast, nullptr);
  EXPECT_FALSE(toast->ToastVisible());
  ASSERT_NE(toast->animator.get(), nullptr);
  ASSERT_NE(toast->text.get(), nullptr);
  shell::PictureHooks::Get().Members([](const char* name, const auto& hook) { EXPECT_TRUE(hook) << name; });
  EXPECT_EQ(shell::PictureHooks::InternetAvailable(),
            shell::PictureHooks::Defaults().internetAvailable());

  // The toast survives a scene load.
  shell::SceneTools::LoadScene(shell::BuildScene::Empty, false, false);
  frames().RunFrames(3);
  EXPECT_EQ(shell::TilvaneAlert::Instance(), toast);

  shell::TilvaneAlert::ShowAlert(LocalizeKeys::share_tag_copied, true);
  frames().Advance(0.5);
  EXPECT_TRUE(toast->ToastVisible());
  Shot("toast.png");
  frames().Advance(5.0);
  frames().RunFrames(30);  // the hide clip
  EXPECT_FALSE(toast->ToastVisible());
}

TEST_F(LoadingBoot, TheLoadingWindowOpensFromItsTemplateWithItsStates) {
  ASSERT_NE(BootForWindows(), nullptr);
  auto* windows = shell::WindowsManager::Instance();
  auto* window = windows->OpenWindow<shell::LoadingProgressWindow>();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->IsSaveBetweenScenes());
  ASSERT_NE(window->m_progressImage.get(), nullptr);
  ASSERT_NE(window->m_backButton.get(), nullptr);
  ASSERT_NE(window->m_retryButton.get(), nullptr);
  ASSERT_NE(window->retryText.get(), nullptr);
  auto work = works::WorkData::CreateNew("pic", false, "", nullptr, nullptr);
  window->Init(work);
  EXPECT_TRUE(window->loadingObject->activeSelf());
  EXPECT_FALSE(window->retryObject->activeSelf());

  work->OnLoadingAssetProgressChanged.Invoke(0.6f);
  frames().Advance(1.0);
  EXPECT_FLOAT_EQ(window->Fill(), 0.6f);
  Shot("loading_progress.png");

  work->OnLoadingAssetEnded.Invoke(false);
  EXPECT_TRUE(window->retryObject->activeSelf());
  Shot("loading_retry.png");

  // The back button closes it.
  window->m_backButton->onClick.Invoke();
  EXPECT_FALSE(windows->IsHasOpened());
}

}  // namespace
