// The zelvo executable: headless runs and command-line errors.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs zelvo with these arguments; returns its exit code (-1 if it did not exit normally).
int RunZelvo(std::vector<std::string> args) {
  const std::string binary = std::string(ZELVO_BINARY_DIR) + "/zelvo";
  args.insert(args.begin(), binary);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ZelvoCli : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(std::string(ZELVO_BINARY_DIR) + "/zelvo")) << "build the zelvo target first";
    std::string pattern = (fs::temp_directory_path() / "zelvo-cli-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(m_dir, ec);
  }
  fs::path m_dir;
};

TEST_F(ZelvoCli, HeadlessRunOfAFixedNumberOfFramesExitsCleanly) {
  EXPECT_EQ(RunZelvo({"--headless", "--frames", "120", "--data-dir", (m_dir / "data").string()}), 0);
  EXPECT_TRUE(fs::is_directory(m_dir / "data")) << "the data folder is created";
}

TEST_F(ZelvoCli, HelpExitsZeroAndUnknownOptionExitsTwo) {
  EXPECT_EQ(RunZelvo({"--help"}), 0);
  EXPECT_EQ(RunZelvo({"--bogus"}), 2);
}

}  // namespace
