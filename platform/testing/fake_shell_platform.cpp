/*
 * Stands in for the device and for the shell's hooks while a test runs. Construction installs a
 * fake host and fills three hooks that append to this object's public records; questions and
 * counts are read back from the calls the host kept. Destruction restores default hooks and
 * removes the host.
 */
#include "platform/testing/fake_shell_platform.h"

#include "engine/object.h"
#include "engine/slots.h"
#include "platform/status_bar_wrapper.h"
#include "shell/shell_hooks.h"

namespace platform::testing {

FakeShellPlatform::FakeShellPlatform() : m_host(native::testing::FakeHost::Install()), m_world(&engine::World()) {
  shell::ShellHooks& hooks = shell::ShellHooks::Get();
  // The hooks capture this object, so they must not outlive it; the destructor replaces them.
  hooks.setBannerActive = [this](bool show) { banner.push_back(show); };
  hooks.setActiveScreen = [this](ScreenId screen) { screens.push_back(screen); };
  hooks.updateActiveScene = [this] { ++sceneScreenUpdates; };
}

FakeShellPlatform::~FakeShellPlatform() {
  // Back to the defaults while the App it filled is still the current one;
  // an App that has gone took its hooks with it.
  if (&engine::World() != m_world) return;
  shell::ShellHooks::Get() = shell::ShellHooks{};
  native::InstallHost(nullptr);
}

bool FakeShellPlatform::AnswerExit(const std::string& nativeAnswer) {
  const auto asked = m_host->CallsTo(native::classes::kDialogs, "ShowDialog");
  // Two questions followed by one answer move the count from 0 to 2, so the earlier question can't
  // be answered afterwards.
  if (asked.size() <= m_answered) return false;
  m_answered = asked.size();
  const auto& args = asked.back().args;
  engine::SendMessage(std::get<std::string>(args.at(4)), std::get<std::string>(args.at(5)), nativeAnswer);
  return true;
}

std::size_t FakeShellPlatform::ExitQuestions() const {
  return m_host->Count(native::classes::kDialogs, "ShowDialog");
}

std::size_t FakeShellPlatform::Minimizes() const {
  return m_host->Count(native::classes::kActivity, "moveTaskToBack");
}

void FakeShellPlatform::ClearCalls() {
  m_host->ClearCalls();
  // The count indexes the call list just emptied; a stale 2 would make AnswerExit refuse the next
  // two questions.
  m_answered = 0;
}

StatusBarStyle FakeShellPlatform::Current() const { return StatusBarWrapper::CurrentStyle(); }

}  // namespace platform::testing
