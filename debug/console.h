#pragma once
// Console: the on-screen log. While enabled it keeps every message of the
// engine's log (from any thread), the newest kMaxLogs of them; with the
// debug texts on it draws a "Console" button in the immediate-mode GUI
// pass, which opens a movable window listing the messages in the colour of
// their type with Clear, Show Stack, Collapse and Only Errors under them.
// One lives for the whole run (Inst), on an object kept across scene loads.
// In a release build it keeps nothing and draws nothing.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/event.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/render/color.h"

namespace debug {

// Messages longer than this are kept as their first kMaxMessageLength
// characters followed by "..." (cut on a character boundary).
inline constexpr std::size_t kMaxMessageLength = 1000;
std::string ShortenLogMessage(std::string_view message);

class Console : public engine::Component {
 public:
  struct Log {
    std::string Message;
    std::string StackTrace;
    engine::LogType Type = engine::LogType::Log;
  };
  // A rectangle of the GUI: x, y from the top-left of the screen, pixels.
  struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
  };
  // A control's label and tooltip.
  struct Label {
    const char* text;
    const char* tooltip;
  };

  // The console made last that still lives; null when there is none.
  static Console* Inst();

  static constexpr int Margin = 20;
  // The most messages kept; older ones go first.
  static constexpr std::size_t kMaxLogs = 2000;
  static const std::map<engine::LogType, engine::Color>& s_logTypeColors();

  // Stores a message (shortened when long). Any thread.
  void HandleLog(const std::string& message, const std::string& stackTrace, engine::LogType type);

  // The stored messages, oldest first (main thread).
  std::vector<Log> Logs() const;
  // The indices of Logs() the window lists with the current toggles.
  std::vector<std::size_t> VisibleLogs() const;
  // Empties the list ("Clear").
  void Clear();

  bool IsShown() const { return m_show; }
  void SetShown(bool show) { m_show = show; }
  bool Collapse() const { return m_collapse; }
  void SetCollapse(bool on) { m_collapse = on; }
  bool ShowStack() const { return m_showStack; }
  void SetShowStack(bool on) { m_showStack = on; }
  bool ShowErrors() const { return m_showErrors; }
  void SetShowErrors(bool on) { m_showErrors = on; }
  const Rect& WindowRect() const { return m_windowRect; }

  // One pass of the immediate-mode GUI (the engine's GUI pass calls it).
  void OnGUI();

  // Buttons other debug tools add to the window's control row, after the
  // toggles, in the order added (the run's world; main thread). A press
  // calls the action in the GUI pass.
  using ToolAction = std::function<void()>;
  static std::uint64_t AddTool(std::string label, ToolAction action);
  static void RemoveTool(std::uint64_t id);

  static constexpr int kWindowId = 123456;
  static constexpr Label m_clearLabel{"Clear", "Clear the contents of the console."};
  static constexpr Label m_collapseLabel{"Collapse", "Hide repeated messages."};
  static constexpr Label m_showStackLabel{"Show Stack", "Hide/Show Stack Tree."};
  static constexpr Label m_showErrorsLabel{"Only Errors", "Hide/Show Only Errors."};

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  struct Sink;
  std::shared_ptr<Sink> m_sink;
  engine::Subscription m_logSubscription;
  engine::Subscription m_guiSubscription;
  engine::Vector2 m_scrollPosition;
  bool m_show = false;
  bool m_collapse = false;
  bool m_showStack = false;
  bool m_showErrors = false;
  Rect m_windowRect;
  Rect m_titleBarRect{0, 0, 10000, 20};
};

}  // namespace debug
