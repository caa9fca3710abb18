// Opening a URL runs the opener program with the URL as its one argument,
// never through a shell.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "engine/log.h"
#include "tests/native/native_support.h"

namespace {

namespace fs = std::filesystem;
using native::classes::kBrowser;

// The opener is a script that appends its argument count and arguments.
class NativeBrowser : public native_test::NativeTest {
 protected:
  // The base set-up runs first, as the script is written into the test's own folder.
  void SetUp() override {
    NativeTest::SetUp();
    m_opener = dir() / "opener";
    // The script writes its argument count, then each argument on its own line. One argument "u"
    // gives "1\nu\n", while a split one would give a higher count and more lines.
    Write(m_opener, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" + Seen().string() + "'\n");
    // Without the execute permission the script could not be started as a program.
    fs::permissions(m_opener, fs::perms::owner_all);
  }
  fs::path Seen() const { return dir() / "seen.txt"; }
  std::shared_ptr<native::DesktopHost> Host() {
    return Desktop([this](native::DesktopOptions& o) { o.urlOpener = m_opener.string(); });
  }
  // The opener is a process of its own and may finish later, so frames are run until the file ends
  // as expected.
  bool WaitForSeen(const std::string& ending) {
    return frames().WaitFor([&] { return Read(Seen()).ends_with(ending); });
  }

  fs::path m_opener;
};

TEST_F(NativeBrowser, AUrlWithShellMetacharactersStaysOneArgument) {
  auto host = Host();
  // Holds a space, both kinds of quotes, separators, command substitution, a pipe and a redirect.
  // A shell would split the text or create the two files looked for below.
  const std::string url = "https://example.com/a b?x=1&y='2'\";touch " + (dir() / "pwned").string() +
                          ";$(touch " + (dir() / "pwned2").string() + ")`id`|cat>out*";
  host->CallStatic(kBrowser, "OpenURL", url);
  ASSERT_TRUE(WaitForSeen(url + "\n"));
  EXPECT_EQ(Read(Seen()), "1\n" + url + "\n");
  EXPECT_FALSE(fs::exists(dir() / "pwned"));
  EXPECT_FALSE(fs::exists(dir() / "pwned2"));
}

TEST_F(NativeBrowser, WhatIsNoUrlIsRefusedAndNotRun) {
  auto host = Host();
  // Nothing at all, two texts that a program could take for options, and a URL with a second line.
  for (const std::string bad : {"", "--help", "-x https://example.com", "https://example.com/\nsecond"}) {
    SCOPED_TRACE(bad);
    engine::LogCapture capture;
    host->CallStatic(kBrowser, "OpenURL", bad);
    EXPECT_TRUE(capture.Contains(engine::LogType::Error, "not a URL to open"));
  }
  // The good URL goes last: once it has arrived, a file with just its two lines shows that none of
  // the earlier texts was run. A scheme other than https is accepted too.
  host->CallStatic(kBrowser, "OpenURL", "zelvo://picture/42");
  ASSERT_TRUE(WaitForSeen("zelvo://picture/42\n"));
  EXPECT_EQ(Read(Seen()), "1\nzelvo://picture/42\n") << "only the good URL ran";
}

TEST_F(NativeBrowser, AMissingOpenerIsLogged) {
  engine::LogCapture capture;
  auto host = Desktop([this](native::DesktopOptions& o) { o.urlOpener = (dir() / "no-such-opener").string(); });
  host->CallStatic(kBrowser, "OpenURL", "https://example.com");
  EXPECT_TRUE(capture.Contains(engine::LogType::Error, "cannot run"));
}

}  // namespace
