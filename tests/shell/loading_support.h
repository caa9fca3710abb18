/*
 * Builds the loading window's object tree in code and registers the builder under the window's
 * template name, so that a test can open the window without shipped assets.
 * RegisterLoadingTemplate has to run before the window is first opened.
 */
#pragma once
// A minimal template of the loading window (its parts, without looks), for
// the tests of the window and of the opening path.

#include <memory>

#include "engine/templates.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "scene_support.h"
#include "shell/languaged_text.h"
#include "shell/loading_window.h"

namespace shell_test {

using shell::LoadingProgressWindow;

// The window's parts, without looks.
inline std::shared_ptr<engine::GameObject> BuildLoadingTemplate() {
  auto root = engine::ui::CreateUIObject("Windows/LoadingProgressWindow");
  auto* window = root->AddComponent<LoadingProgressWindow>();
  window->m_saveBetweenScenes = true;
  auto loading = engine::ui::CreateUIObject("Loading", root->transform());
  auto bar = engine::ui::CreateUIObject("Bar", loading->transform());
  auto* image = bar->AddComponent<engine::ui::Image>();
  // The bar shows progress through its fill amount, which goes with the Filled type; it starts at
  // 0, as the tests expect of a new window.
  image->SetType(engine::ui::Image::Type::Filled);
  image->SetFillAmount(0);
  auto retry = engine::ui::CreateUIObject("Retry", root->transform());
  auto reason = engine::ui::CreateUIObject("Reason", retry->transform());
  reason->AddComponent<engine::ui::Text>();
  auto* reasonText = reason->AddComponent<shell::LanguagedText>();
  auto back = engine::ui::CreateUIObject("Back", root->transform());
  auto again = engine::ui::CreateUIObject("Again", retry->transform());
  window->m_progressImage = engine::Ref(image);
  window->loadingObject = engine::Ref(loading.get());
  window->retryObject = engine::Ref(retry.get());
  window->retryText = engine::Ref(reasonText);
  window->m_backButton = engine::Ref(back->AddComponent<engine::ui::Button>());
  window->m_retryButton = engine::Ref(again->AddComponent<engine::ui::Button>());
  // The window starts in its loading state. Reason and Again sit under Retry and so hide and show
  // with it, while Back hangs from the root and can be pressed in both states.
  retry->SetActive(false);
  return root;
}

inline void RegisterLoadingTemplate() {
  engine::Templates::Register("Windows/LoadingProgressWindow", BuildLoadingTemplate);
}

}  // namespace shell_test
