#pragma once
// FakeShellPlatform: records the shell's platform calls in tests.

#include <functional>
#include <string>
#include <vector>

#include "platform/shell_platform.h"

namespace engine {
class SlotStore;
}

namespace platform::testing {

// Records the shell's platform calls, in the current App's hooks while it
// lives, and answers the exit question with a native answer text.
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
  engine::SlotStore* m_world;  // where the fakes went
};

}  // namespace platform::testing
