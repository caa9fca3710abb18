#pragma once
// LoadingProgressWindow: the window the app controller opens while a
// picture's package downloads before the colouring scene opens. Its bar
// follows the download smoothly (at most 0.7 of its length per second, never
// backwards); a failed download shows the retry state with a reason. The
// window is cached and reused: Init ties it to one work at a time.

#include <cstdint>
#include <memory>

#include "engine/event.h"
#include "engine/object.h"
#include "engine/task.h"
#include "shell/base_window.h"

namespace engine::ui {
class Button;
class Image;
}  // namespace engine::ui
namespace works {
class WorkData;
}

namespace shell {

class LanguagedText;

class LoadingProgressWindow : public BaseWindow {
 public:
  static constexpr const char* ClassName = "LoadingProgressWindow";
  // The bar's speed, in fill per second.
  static constexpr float kFillSpeed = 0.7f;
  // Retry raises OnRetryLoading after this long.
  static constexpr double kRetryDelay = 1.0;

  // Raised one second after the player pressed retry.
  engine::Event<> OnRetryLoading;

  std::shared_ptr<works::WorkData> m_workData;
  float m_currentProgress = 0;  // the download's last progress; 1 once loaded
  bool m_closed = false;        // the player cancelled the loading

  // Set by the template.
  engine::Handle<engine::ui::Image> m_progressImage;
  engine::Handle<engine::ui::Button> m_backButton;
  engine::Handle<engine::ui::Button> m_retryButton;
  engine::Handle<engine::GameObject> retryObject;
  engine::Handle<engine::GameObject> loadingObject;
  engine::Handle<LanguagedText> retryText;

  WindowType Type() const override { return WindowType::LoadingProgress; }
  platform::ScreenId GetScreen() const override { return platform::ScreenId::loading; }

  using BaseWindow::Init;
  // Prepares the window for a work: the loading state, an empty bar, and
  // the work's progress and end events (those of an earlier work end here).
  void Init(std::shared_ptr<works::WorkData> work);
  // Not cancelled and the bar not yet full.
  bool IsLoading() const;
  // The bar's fill as the player sees it.
  float Fill() const;

  // The retry button: the loading state at once, OnRetryLoading a second later.
  void UIRetry();
  // A cancel control: closes the window and marks the loading cancelled.
  void UICancelLoading();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  engine::Task<void> FollowProgress(std::uint64_t run);
  engine::Task<void> RetryLater();
  void OnLoadingEnded(bool loaded);
  void ShowLoadingState(bool loading);

  std::uint64_t m_progressRun = 0;  // the bar loop that may go on
  engine::Subscriptions m_workEvents;
  engine::Subscriptions m_buttons;
};

}  // namespace shell
