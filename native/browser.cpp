/*
 * Hands a URL to an opener program in a child process. Open checks the text, starts the program
 * and returns without waiting for it; a detached thread collects the exit status and logs a
 * failure.
 */
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "engine/log.h"
#include "native/desktop_modules.h"

extern char** environ;

namespace native {

BrowserModule::BrowserModule(std::string program) : Module(classes::kBrowser), m_program(std::move(program)) {
  AddStatic("OpenURL", [this](const Args& a) {
    a.Expect(1);
    Open(a.Text(0));
    return Value();
  });
}

bool BrowserModule::Open(const std::string& url) const {
  // The bytes are taken as unsigned, since a UTF-8 byte such as 0xC3 could be negative as a plain
  // char and pass for a control character.
  const bool control = std::any_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
  // The opener could read a leading '-' as an option.
  if (url.empty() || url.front() == '-' || control) {
    engine::Log::Error("Browser: not a URL to open: \"" + url + "\"");
    return false;
  }
  std::string program = m_program;
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns the error number itself, so strerror takes that and not errno.
  const int error = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (error != 0) {
    engine::Log::Error("Browser: cannot run " + program + ": " + std::strerror(error));
    return false;
  }
  engine::Log::Info("Browser: " + program + " opens " + url);
  // The opener's exit is collected aside, so it leaves no zombie behind.
  std::thread([pid, program] {
    int status = 0;
    // A wait broken off by a signal (EINTR) is begun again; any other error ends the thread.
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      engine::Log::Warning("Browser: " + program + " failed (status " + std::to_string(status) + ")");
  }).detach();
  return true;
}

}  // namespace native
