/*
 * Shows a download's progress and its failure. Init subscribes to the work, whose events only move
 * the target m_currentProgress or switch to the retry state; FollowProgress then draws the bar
 * towards that target frame by frame. IsLoading looks at the drawn bar, so it can stay true for a
 * while after the download has ended.
 */
#include "shell/loading_window.h"

#include <algorithm>

#include "core/system_extends.h"
#include "engine/scheduler.h"
#include "engine/time.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "shell/languaged_text.h"
#include "shell/picture_hooks.h"
#include "works/work_data.h"

namespace shell {

namespace {
// A bar within this of full counts as full.
constexpr float kFullEpsilon = 1e-4f;
}  // namespace

void LoadingProgressWindow::Awake() {
  if (auto* back = m_backButton.get()) m_buttons += back->onClick.Subscribe([this] { Close(); });
  if (auto* retry = m_retryButton.get()) m_buttons += retry->onClick.Subscribe([this] { UIRetry(); });
}

// Each activation gets a fresh run number, so a loop left from an earlier one ends at its next
// check and two never fill the bar together.
void LoadingProgressWindow::OnEnable() { StartTask(FollowProgress(++m_progressRun)); }

void LoadingProgressWindow::OnDestroy() {
  ++m_progressRun;
  m_workEvents.Clear();
  m_buttons.Clear();
}

void LoadingProgressWindow::Init(std::shared_ptr<works::WorkData> work) {
  m_closed = false;
  ShowLoadingState(true);
  if (auto* bar = m_progressImage.get()) bar->SetFillAmount(0);
  m_currentProgress = 0;
  // A reused window follows only the work it is opened for now.
  m_workEvents.Clear();
  m_workData = std::move(work);
  if (!m_workData) {
    core::DDebug::LogError("LoadingProgressWindow.Init: no work");
    return;
  }
  m_workEvents += m_workData->OnLoadingAssetProgressChanged.Subscribe([this](float p) { m_currentProgress = p; });
  m_workEvents += m_workData->OnLoadingAssetEnded.Subscribe([this](bool loaded) { OnLoadingEnded(loaded); });
}

float LoadingProgressWindow::Fill() const {
  const auto* bar = m_progressImage.get();
  return bar ? bar->fillAmount() : m_currentProgress;
}

bool LoadingProgressWindow::IsLoading() const { return !m_closed && Fill() < 1.0f - kFullEpsilon; }

void LoadingProgressWindow::OnLoadingEnded(bool loaded) {
  if (loaded) {
    // Only the target jumps to full; from empty the bar still needs about 1.4 seconds at 0.7 per
    // second.
    m_currentProgress = 1;
    return;
  }
  ShowLoadingState(false);
  if (auto* text = retryText.get()) {
    text->format = LocalizationManager::Format::None;
    text->formattedEnter = true;
    text->SetText(PictureHooks::InternetAvailable() ? LocalizeKeys::tech_difficulties
                                                  : LocalizeKeys::ads_video_not_loaded);
  }
}

void LoadingProgressWindow::ShowLoadingState(bool loading) {
  if (auto* object = loadingObject.get()) object->SetActive(loading);
  if (auto* object = retryObject.get()) object->SetActive(!loading);
}

engine::Task<void> LoadingProgressWindow::FollowProgress(std::uint64_t run) {
  while (run == m_progressRun && isActiveAndEnabled()) {
    if (auto* bar = m_progressImage.get(); bar && bar->fillAmount() < m_currentProgress) {
      const float step = kFillSpeed * static_cast<float>(engine::Time::deltaTime());
      // A frame of 0.1 seconds adds 0.07, but a bar at 0.5 with a target of 0.52 stops at 0.52.
      bar->SetFillAmount(std::min(m_currentProgress, bar->fillAmount() + step));
    }
    co_await engine::NextFrame();
  }
}

void LoadingProgressWindow::UIRetry() {
  m_closed = false;
  ShowLoadingState(true);
  // The delay passes in the loading state; the download itself is left to the listeners of
  // OnRetryLoading.
  StartTask(RetryLater());
}

engine::Task<void> LoadingProgressWindow::RetryLater() {
  co_await engine::Seconds(kRetryDelay);
  core::SystemExtends::SafeInvoke(OnRetryLoading);
}

void LoadingProgressWindow::UICancelLoading() {
  Close();
  // Set by this control and not by the back button; Init and UIRetry take the mark away.
  m_closed = true;
}

}  // namespace shell
