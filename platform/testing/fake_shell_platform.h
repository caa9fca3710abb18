#pragma once
// FakeShellPlatform: what the shell asks of the platform, seen in tests. It
// installs a FakeHost for the device-side calls (exit question, moving to
// the background, status bar) and records the shell's hooks (banner,
// analytics screens) in the current App while it lives.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "native/testing/fake_host.h"
#include "platform/shell_platform.h"

namespace engine {
class SlotStore;
}

namespace platform::testing {

class FakeShellPlatform {
 public:
  FakeShellPlatform();
  ~FakeShellPlatform();
  FakeShellPlatform(const FakeShellPlatform&) = delete;
  FakeShellPlatform& operator=(const FakeShellPlatform&) = delete;

  // Answers the last exit question as the device side would ("1": first
  // button, "0": second), at once. False when none was asked since the
  // last answer.
  bool AnswerExit(const std::string& nativeAnswer);

  // Exit questions asked and moves to the background, since the last
  // ClearCalls.
  std::size_t ExitQuestions() const;
  std::size_t Minimizes() const;
  void ClearCalls();
  // The status-bar style kept.
  StatusBarStyle Current() const;

  const std::shared_ptr<native::testing::FakeHost>& Host() const { return m_host; }

  std::vector<bool> banner;  // every show (true) / hide (false)
  std::vector<ScreenId> screens;
  int sceneScreenUpdates = 0;

 private:
  std::shared_ptr<native::testing::FakeHost> m_host;
  std::size_t m_answered = 0;  // exit questions answered
  engine::SlotStore* m_world;  // where the fakes went
};

}  // namespace platform::testing
