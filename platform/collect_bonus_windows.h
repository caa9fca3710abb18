#pragma once
// CollectBonusWindows: shows "x" and the count, and pays the reward once
// when it closes, whichever way: its button, the back key, or the app going
// to the background (which closes it).

#include <functional>

#include "engine/event.h"
#include "engine/ui/text.h"
#include "shell/base_window.h"

namespace platform {

class CollectBonusWindows : public shell::BaseWindow {
 public:
  static constexpr const char* ClassName = "CollectBonusWindows";

  // Set by the template.
  engine::Handle<engine::ui::Text> m_xText;
  WindowType m_type = WindowType::PremiumModelBonusCollect;

  std::function<void(int)> m_onCollectReward;
  int m_bonusCount = 0;

  WindowType Type() const override { return m_type; }
  platform::ScreenId GetScreen() const override { return platform::ScreenId::none; }
  void Init() override;
  void Init(std::function<void(int)> onCollectReward, int bonusCount);
  void BeforeClosed() override;
  // The button.
  void UICollect() { Close(); }

 protected:
  void OnDestroy() override;

 private:
  engine::Subscription m_pause;
};

}  // namespace platform
