#pragma once
// What the application shell asks of the platform services: the exit
// question, moving the app to the background, the status bar, the banner,
// the analytics screen tracker and the popup sound. The platform module
// fills these at start-up; until then each has a plain desktop default.
// Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Status-bar style, one byte.
enum class StatusBarStyle : std::uint8_t { None = 0, Dark = 1, Light = 2, Off = 3 };
std::string_view StatusBarStyleName(StatusBarStyle style);

// Analytics screen ids that the windows report.
enum class ScreenId : int {
  premium_picture = 9,
  game_win = 10,
  none = 12,
  bonus_image_get = 13,
  bonus_image_already_given = 14,
  loading = 15,
  about = 16,
  more = 20,
};

// The native two-button dialog answers "1" for the first button and "0" for
// the second. The exit question (first button "yes", second "no") reports
// true when the answer is 0, that is "no": stay. Null for a text that is not
// a whole number (no callback runs then).
std::optional<bool> CloseAppAnswer(const std::string& nativeAnswer);

struct ShellHooks {
  // Shows the exit question; the callback gets true to stay, false to leave.
  // Default: logs that there is no native dialog and never answers.
  static inline std::function<void(std::function<void(bool)>)> showCloseGPApp;
  // Moves the app to the background without quitting. Default: minimises
  // the window of the current Graphics, if any.
  static inline std::function<void()> minimize;
  // Applies a status-bar style (None, or the stored style, changes nothing;
  // with isChangeState the style is stored). Default: keeps the stored style.
  static inline std::function<void(StatusBarStyle, bool)> barStyle;
  static inline std::function<StatusBarStyle()> currentBarStyle;
  // Shows (true) or hides the banner, remembering the state.
  static inline std::function<void(bool)> setBannerActive;
  // Makes a screen the current one for analytics.
  static inline std::function<void(ScreenId)> setActiveScreen;
  // Reports the current scene's screen again.
  static inline std::function<void()> updateActiveScene;
  static inline std::function<void()> playPopup;

  // ---- the calls (hook, or the default) ----
  static void ShowCloseGPApp(std::function<void(bool)> callback);
  static void Minimize();
  static void BarStyle(StatusBarStyle style, bool isChangeState);
  static StatusBarStyle CurrentStyle();
  static void SetBannerActive(bool show);
  static void SetActiveScreen(ScreenId screen);
  static void OnUpdateActiveScene();
  static void PlayPopup();

  // Clears every hook and the default status-bar state.
  static void Reset();
};

namespace testing {

// Records the shell's platform calls and answers the exit question with a
// native answer text.
class FakeShellPlatform {
 public:
  FakeShellPlatform();
  ~FakeShellPlatform();
  FakeShellPlatform(const FakeShellPlatform&) = delete;
  FakeShellPlatform& operator=(const FakeShellPlatform&) = delete;

  // Answers the pending exit question as the native side would ("1": first
  // button, "0": second). False when none is pending.
  bool AnswerExit(const std::string& nativeAnswer);

  int exitQuestions = 0;
  int minimizes = 0;
  std::vector<bool> banner;  // every show (true) / hide (false)
  std::vector<ScreenId> screens;
  int sceneScreenUpdates = 0;
  int popups = 0;
  std::vector<StatusBarStyle> appliedStyles;  // styles that changed something
  StatusBarStyle current = StatusBarStyle::None;

 private:
  std::function<void(bool)> m_pending;
};

}  // namespace testing
}  // namespace platform
