/*
 * Holds a reward callback and its count until the window closes, and pays in BeforeClosed. The
 * plain Init prepares the window and its pause subscription; the other Init hands over the reward.
 */
#include "platform/collect_bonus_windows.h"

#include <string>
#include <utility>

#include "core/ddebug.h"
#include "core/system_extends.h"
#include "shell/main_manager.h"

namespace platform {

void CollectBonusWindows::Init() {
  shell::BaseWindow::Init();
  m_pause.Reset();
  if (auto* controller = shell::MainManager::Instance())
    m_pause = controller->OnAppPaused.Subscribe([this](bool paused) {
      if (paused && gameObject()->activeSelf()) Close();
    });
}

void CollectBonusWindows::Init(std::function<void(int)> onCollectReward, int bonusCount) {
  m_onCollectReward = std::move(onCollectReward);
  m_bonusCount = bonusCount;
  if (auto* text = m_xText.get()) text->SetText(core::FormatComposite("x{0}", {bonusCount}));
}

void CollectBonusWindows::BeforeClosed() {
  // Emptied before the call, so a close started from inside the reward finds no callback.
  auto reward = std::exchange(m_onCollectReward, nullptr);
  core::SystemExtends::SafeInvoke(reward, m_bonusCount);
  shell::BaseWindow::BeforeClosed();
}

void CollectBonusWindows::OnDestroy() { m_pause.Reset(); }

}  // namespace platform
