#pragma once
// The rewarded-video offers, windows of the window manager opened from
// their templates ("Windows/" + ClassName):
// - PremiumModelWindow: the watch flow. The watch button waits (spinner)
//   until a video is ready, the video is shown through the ads facade, and
//   the result reaches OnWatch. Online with no video after the wait, the
//   result is success; offline, the "video not loaded" dialog.
// - PremiumModelWindowBonus: the hint offer. A watched video pays its hints
//   through the collect window, or first offers, once a day, to triple them.
//   Its collect button and the back key take one hint without a video.
// - PremiumModelWindowBonusX3: the triple offer; a second video pays 3,
//   declining (button, back key, or going to the background before the
//   video starts) pays 1.
// Each result callback is taken out of its slot before it runs.

#include <functional>
#include <string>

#include "core/ui_widgets/widgets.h"
#include "engine/event.h"
#include "engine/task.h"
#include "shell/base_window.h"
#include "shell/main_manager.h"

namespace platform {

class AdsProvider;

class PremiumModelWindow : public shell::BaseWindow {
 public:
  static constexpr const char* ClassName = "PremiumModelWindow";
  // How long the button waits for a video on a phone, and in the editor.
  static constexpr int kMobileWaitSeconds = 7;
  static constexpr int kEditorWaitSeconds = 1;

  // Set by the template.
  engine::Handle<core::ButtonWithWaiting> m_buttonWithWaiting;
  std::string rewarded_placement;

  // A result reached OnWatch since the last watch request.
  bool m_onWatched = false;
  // Result callback of the base OnWatch, used once.
  std::function<void(bool)> m_onWatchedVideo;
  // Run once just before the video is asked for.
  std::function<void()> m_onStartWatchVideo;
  // Awaited before the video is asked for, when set.
  std::function<engine::Task<void>()> _beforeVideoWaiter;

  WindowType Type() const override { return WindowType::PremiumModel; }
  platform::ScreenId GetScreen() const override { return platform::ScreenId::premium_picture; }
  void Init() override;

  // The watch button.
  void WatchVideo();
  virtual void OnWatch(bool done);

 protected:
  void SetButtonWaiting(bool waiting);
  bool ButtonWaiting() const;

 private:
  engine::Task<void> WaitReward(int secondsToWait);
  engine::Task<void> ShowVideoNow();
  // Runs the start hook once.
  void StartHook();
  // The video through the facade, answering OnWatch on this window.
  void RequestVideo(AdsProvider& ads);
  // Whether the flow may go on after a wait: the button still waits and
  // this window is on top; otherwise the wait ends quietly.
  bool StillWaiting();
  // Online: success without a video; offline: the dialog.
  void NoVideo();
};

class PremiumModelWindowBonus : public PremiumModelWindow {
 public:
  static constexpr const char* ClassName = "PremiumModelWindowBonus";

  // Set by the template.
  bool m_isEnableTriple = false;
  WindowType m_type = WindowType::PremiumModelBonus;

  int m_bonusCount = 1;
  shell::BonusTypes m_bonusType = shell::BonusTypes::Hint;
  // (granted, count).
  std::function<void(bool, int)> m_onWatchedVideoForBonus;

  WindowType Type() const override { return m_type; }
  using PremiumModelWindow::Init;
  void Init(shell::BonusTypes bonusType, std::function<void(bool, int)> onWatchedVideo, int bonusCount);
  // One hint without a video, and close.
  void UICollect();
  void OnEscapeClicked() override { UICollect(); }
  void OnWatch(bool done) override;

  // Today as a whole date (year * 10000 + month * 100 + day), as
  // AppData::BoostDay keeps the day of the last tripled reward.
  static int TodayStamp();

 protected:
  // Pays (granted, count) once, through the slot.
  void Pay(bool granted, int count);
};

class PremiumModelWindowBonusX3 : public PremiumModelWindowBonus {
 public:
  static constexpr const char* ClassName = "PremiumModelWindowBonusX3";

  // The second video was asked for.
  bool m_isVideoStarted = false;

  using PremiumModelWindowBonus::Init;
  void Init() override;
  void OnWatch(bool done) override;

 protected:
  void OnDestroy() override;

 private:
  void OnAppPaused(bool paused);
  engine::Subscription m_pause;
};

}  // namespace platform
