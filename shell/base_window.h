#pragma once
// The base of every popup window: a component on the root object of a
// template named after its class (under "Windows/"), opened, stacked,
// cached and closed by the WindowsManager.
//
// Each window class names itself for the template lookup:
//   static constexpr const char* ClassName = "SettingsWindow";

#include <cstdint>
#include <utility>

#include "engine/event.h"
#include "engine/object.h"
#include "platform/shell_platform.h"

namespace shell {

class BaseWindow : public engine::Component {
 public:
  // Window kinds; the manager compares them to find open windows and to
  // reuse cached ones.
  enum class WindowType : std::uint8_t {
    GameOver = 0,
    PremiumModel = 3,
    PremiumModelBonus = 4,
    PremiumModelBonusCollect = 5,
    PremiumModelBonusX3 = 6,
    PremiumModelBonusCollectX3 = 7,
    LoadingProgress = 9,
    BonusImage = 10,
    BonusImageAlreadyGiven = 11,
    SettingsWindow = 12,
    AboutWindow = 13,
    PersonalizeExperience = 14,
    GDPRWarning = 15,
    AdsPreferences = 16,
  };

  // Raised by BeforeClosed / OnShowed with the window; a listener's
  // exception reaches the raiser.
  engine::Event<BaseWindow*> OnCloseCallback;
  engine::Event<BaseWindow*> OnShowedCallback;

  // A mark window classes may set after their one-time set-up.
  bool WindowInited() const { return m_windowInited; }
  void SetWindowInited(bool inited) { m_windowInited = inited; }

  // ---- presentation, set by the template ----
  bool m_isHidePrevious = true;      // the window below is deactivated while this one is on top
  bool m_isShowBanner = false;       // the banner shows while this one is on top
  platform::StatusBarStyle m_barStyle = platform::StatusBarStyle::None;
  std::pair<int, int> m_canvasResolution{1125, 2436};
  bool m_saveBetweenScenes = false;  // stays open across a scene change

  bool IsHidePrevious() const { return m_isHidePrevious; }
  bool IsShowBanner() const { return m_isShowBanner; }
  platform::StatusBarStyle BarStyle() const { return m_barStyle; }
  std::pair<int, int> CanvasResolution() const { return m_canvasResolution; }
  bool IsSaveBetweenScenes() const { return m_saveBetweenScenes; }

  // ---- the window's behaviour ----
  virtual WindowType Type() const = 0;
  // The analytics screen reported when shown; none reports nothing.
  virtual platform::ScreenId GetScreen() const = 0;
  // Each time the window opens (new or from the cache), after it was
  // activated and before it is pushed. Overrides call the base first.
  virtual void Init();
  // Closes the window into the cache.
  virtual void Close();
  // The back key while this window is on top.
  virtual void OnEscapeClicked();
  // The window is the top again because the one above it closed.
  virtual void SetLastActive();
  // The window is being closed, before it is deactivated.
  virtual void BeforeClosed();
  virtual void OnShowed();

 private:
  bool m_windowInited = false;
};

}  // namespace shell
