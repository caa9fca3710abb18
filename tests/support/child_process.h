#pragma once
// Runs a program built in this tree as a child process, with extra
// environment, and captures its standard output and error: for the tests
// of the executables and tools. Reads block on the child's pipes (no sleeps).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace test_support {

// A program in the build folder.
inline std::string BuiltProgram(const std::string& name) { return std::string(ZELVO_BINARY_DIR) + "/" + name; }

class ChildProcess {
 public:
  // `env` entries ("NAME=value") replace or add to this process's environment.
  ChildProcess(const std::string& program, std::vector<std::string> args, std::vector<std::string> env = {}) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    if (::pipe2(err, O_CLOEXEC) != 0) {
      ::close(out[0]);
      ::close(out[1]);
      return;
    }
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
      const std::string_view entry(*e);
      bool replaced = false;
      for (const auto& mine : env)
        replaced |= entry.substr(0, entry.find('=') + 1) == std::string_view(mine).substr(0, mine.find('=') + 1);
      if (!replaced) envStrings.emplace_back(entry);
    }
    envStrings.insert(envStrings.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    const int rc = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    m_out = out[0];
    m_errPipe = err[0];
    if (rc != 0) m_pid = -1;
  }
  ~ChildProcess() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      Finish();
    }
    CloseFds();
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return m_pid > 0; }

  // Reads until standard error holds `text` or both pipes close.
  bool WaitForError(std::string_view text) {
    while (m_err.find(text) == std::string::npos) {
      if (!ReadSome()) return m_err.find(text) != std::string::npos;
    }
    return true;
  }

  void Signal(int signal) {
    if (m_pid > 0) ::kill(m_pid, signal);
  }

  // Reads both pipes to their end and waits; the exit code, or -1 when the
  // child did not exit normally (a signal, an abort).
  int Finish() {
    while (ReadSome()) {
    }
    if (m_pid <= 0) return m_exit;
    int status = 0;
    if (::waitpid(m_pid, &status, 0) == m_pid) m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m_pid = -1;
    return m_exit;
  }

  const std::string& Out() const { return m_outText; }
  const std::string& Error() const { return m_err; }

 private:
  // One blocking read from whichever pipe has data; false when both closed.
  bool ReadSome() {
    pollfd fds[2] = {{m_out, POLLIN, 0}, {m_errPipe, POLLIN, 0}};
    if (fds[0].fd < 0 && fds[1].fd < 0) return false;
    if (::poll(fds, 2, -1) < 0) return errno == EINTR;
    char buf[4096];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? m_outText : m_err).append(buf, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        (i == 0 ? m_out : m_errPipe) = -1;
      }
    }
    return true;
  }
  void CloseFds() {
    if (m_out >= 0) ::close(m_out);
    if (m_errPipe >= 0) ::close(m_errPipe);
    m_out = m_errPipe = -1;
  }

  pid_t m_pid = -1;
  int m_exit = -1;
  int m_out = -1;
  int m_errPipe = -1;
  std::string m_outText;
  std::string m_err;
};

// Runs the program to its end.
struct RunResult {
  int exitCode;
  std::string out;
  std::string err;
};
inline RunResult RunProgram(const std::string& program, std::vector<std::string> args,
                            std::vector<std::string> env = {}) {
  ChildProcess child(program, std::move(args), std::move(env));
  const int code = child.Finish();
  return {code, child.Out(), child.Error()};
}

}  // namespace test_support
