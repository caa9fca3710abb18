// The diagnostics log file: entries and their collapsing, the device
// header, rotation, the mail to support, and what the end of a run writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/app_data.h"
#include "core/app_paths_config.h"
#include "core/core_hooks.h"
#include "core/exception_handler.h"
#include "core/game_config.h"
#include "engine/log.h"
#include "native/desktop_host.h"
#include "platform/wrapper_plugins.h"
#include "tests/support/app_fixture.h"

namespace {

namespace fs = std::filesystem;
using Tools::ExceptionHandler;
using engine::LogType;
using Strings = std::vector<std::string>;

// Ticks count 100 ns, so one second is 1e7 of them. This value is a whole number of seconds, which
// leaves the fraction of a stamp to the offset alone.
constexpr std::int64_t kStart = 639'000'000'000'000'000;  // a fixed UTC instant

// Runs the ExceptionHandler singleton on a clock that moves only when a test sets `now`, and
// compares the files it leaves in the data directory. Messages reach the disk in two steps: a
// different message must complete an entry, and frames must then run until the queue is written.
// That is why tests log a second message and call Flush before they read.
class LogFile : public zelvo_test::AppTest {
 public:
  LogFile() : zelvo_test::AppTest("zelvo-logfile", /*quiet=*/true) {}

 protected:
  void SetUp() override {
    zelvo_test::AppTest::SetUp();
    config = core::DefaultGameConfig(false);
    config.SimpleDebug = false;
    config.Init();
    // The hook reads `now` at each call, so At takes effect without installing it again.
    core::CoreHooks::Get().utcNowTicks = [this] { return now; };
    // Echoing the fact's name makes the header predictable on any machine.
    core::LogFileHooks::Get().deviceFact = [](const std::string& fact) { return "v:" + fact; };
  }

  ExceptionHandler* Started() {
    auto* handler = ExceptionHandler::Instance();
    handler->Initialize();
    Flush();
    return handler;
  }
  // Runs frames until the writer loop has written everything queued.
  void Flush() {
    auto* h = ExceptionHandler::Instance();
    // Both conditions are needed: the queue can be empty while a write still runs, and no write
    // need be running while texts wait.
    zelvo_test::RunFramesSettled(frames(), app(), [h] { return !h->IsSaving() && h->QueuedTexts() == 0; }, 50);
  }
  std::string LogText() const { return Read(dataDir() / "log.txt"); }
  // What follows the header.
  std::string Entries() const {
    // The search runs from the end, so the last header counts if the file holds several. Without a
    // header the whole text is returned, which makes a comparison fail visibly.
    const std::string text = LogText();
    const std::string end = std::string(64, '=') + "\n\n\n\n";
    const auto at = text.rfind(end);
    return at == std::string::npos ? text : text.substr(at + end.size());
  }

 public:
  // Builds the expected stamp by the same local time conversion in any time zone: 0.25 s adds
  // 2,500,000 ticks and ends in ":2500".
  std::string Stamp(double secondsFromStart) const {
    return core::DateTime{kStart + static_cast<std::int64_t>(secondsFromStart * 1e7), core::DateTimeKind::Utc}
        .ToLocalTime()
        .ToString("yyyy-MM-dd HH:mm:ss:ffff");
  }
  // Sets an absolute offset from kStart and doesn't add up: At(1) followed by At(2) stands at two
  // seconds.
  void At(double secondsFromStart) { now = kStart + static_cast<std::int64_t>(secondsFromStart * 1e7); }

  // Binary mode keeps line ends as written, which the size and text comparisons rely on. A file
  // that can't be opened reads as an empty string.
  static std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  core::GameConfig config;
  std::int64_t now = kStart;
};

// An entry stays open while the same text repeats and is written once a different text arrives.
// Each case therefore ends with a message that is missing from the expected text.
TEST_F(LogFile, RunsOfOneMessageCollapseIntoOneEntry) {
  struct Message {
    LogType type;
    const char* text;
    double at;
  };
  struct Case {
    const char* name;
    bool simpleDebug;
    std::vector<Message> messages;
    std::function<std::string(const LogFile&)> written;
  };
  const std::vector<Case> cases = {
      {"five times, then another",
       false,
       {{LogType::Error, "boom", 0}, {LogType::Error, "boom", 1}, {LogType::Error, "boom", 1.5},
        {LogType::Exception, "boom", 2}, {LogType::Error, "boom", 2.5}, {LogType::Error, "next", 3}},
       [](const LogFile& t) {
         // Four errors and one exception with the same text give {5}. The level comes from the
         // first message, the two stamps from the first and the last, at 0 and 2.5 seconds.
         return "<Error> {5} " + t.Stamp(0) + "(0.00) - " + t.Stamp(2.5) + "(2.50)\nboom\n\n";
       }},
      {"once, then another",
       false,
       {{LogType::Exception, "once", 0.25}, {LogType::Error, "other", 1}},
       [](const LogFile& t) { return "<Exception> " + t.Stamp(0.25) + "(0.25)\nonce\n\n"; }},
      {"without the debug log, warnings and messages neither start nor end entries",
       false,
       {{LogType::Error, "a", 0}, {LogType::Warning, "w", 1}, {LogType::Log, "l", 2}, {LogType::Error, "b", 3}},
       [](const LogFile& t) { return "<Error> " + t.Stamp(0) + "(0.00)\na\n\n"; }},
      {"with it, every level counts, and a repeat counts whatever its level",
       true,
       {{LogType::Warning, "w", 0}, {LogType::Error, "w", 1}, {LogType::Log, "l", 2}, {LogType::Error, "e", 3}},
       [](const LogFile& t) {
         return "<Warning> {2} " + t.Stamp(0) + "(0.00) - " + t.Stamp(1) + "(1.00)\nw\n\n" + "<Log> " + t.Stamp(2) +
                "(2.00)\nl\n\n";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The old log is removed between the two runs, so the new app starts without one. The error
    // code keeps a failed removal from throwing.
    StopApp();
    std::error_code ec;
    fs::remove(dataDir() / "log.txt", ec);
    StartApp();
    config.SimpleDebug = c.simpleDebug;
    config.Init();
    // The clock must be in place before Started. The device facts aren't set again, since Entries
    // cuts off the header that shows them.
    core::CoreHooks::Get().utcNowTicks = [this] { return now; };
    // The previous case left the clock at its last message.
    At(0);
    Started();
    for (const Message& m : c.messages) {
      At(m.at);
      engine::Log::Write(m.type, m.text);
    }
    Flush();
    EXPECT_EQ(Entries(), c.written(*this)) << "the last message stays pending";
  }
}

TEST_F(LogFile, EachNewLogStartsWithTheDeviceHeaderOnce) {
  core::AppData::SessionId(7);
  auto* handler = Started();
  handler->Initialize();
  Flush();
  // This line can be built after the header was written because the clock stands still throughout
  // the test.
  Strings expected = {"============= " + core::DateTime::Now().ToString() + " =============",
                      "============= SessionId = 7 ============="};
  for (const char* fact :
       {"batteryLevel", "graphicsDeviceName", "graphicsDeviceVersion", "operatingSystem", "processorType",
        "batteryStatus", "deviceType", "deviceModel", "graphicsMemorySize", "graphicsMultiThreaded",
        "graphicsShaderLevel", "maxTextureSize", "operatingSystemFamily", "processorCount", "processorFrequency",
        "supportedRenderTargetCount", "supports2DArrayTextures", "supports3DRenderTextures", "supports3DTextures",
        "systemMemorySize"})
    expected.push_back("SystemInfo." + std::string(fact) + " = v:" + fact);
  expected.push_back("SystemInfo.PersistentDataPath = " + core::AppPathsConfig::SavesPath());
  std::string header;
  for (const auto& line : expected) header += line + "\n";
  header += std::string(64, '=') + "\n\n\n\n";
  EXPECT_EQ(LogText(), header) << "a second Initialize writes no second header";
}

TEST_F(LogFile, AFailingDeviceFactEndsTheHeaderWithTheError) {
  // Replaced before Started, because the header asks for the facts during that call.
  core::LogFileHooks::Get().deviceFact = [](const std::string& fact) -> std::string {
    if (fact == "deviceType") throw std::runtime_error("no device type");
    return "ok";
  };
  Started();
  const std::string text = LogText();
  // The error line takes the place of the failing fact, and the facts after it, such as
  // deviceModel, are left out. Those before it stay.
  EXPECT_NE(text.find("SystemInfo.batteryStatus = ok\nSystemInfo.Error = no device type\n"), std::string::npos);
  EXPECT_EQ(text.find("SystemInfo.deviceModel"), std::string::npos);
}

TEST_F(LogFile, PastOneMebibyteTheLogMovesToThePreviousOne) {
  std::ofstream(dataDir() / "log1.txt") << "an old previous log\n";
  auto* handler = Started();
  // Appends filler until the file has `to` bytes. The file must not be larger already, as the
  // unsigned difference would wrap to a huge length. The temporary stream closes with the
  // statement, so the bytes are on the disk for the next size check.
  const auto pad = [&](std::uintmax_t to) {
    const auto size = fs::file_size(handler->LogPath());
    std::ofstream(handler->LogPath(), std::ios::app) << std::string(to - size, 'x');
  };
  pad(ExceptionHandler::MAX_LOG_FILESIZE - 1);
  handler->SaveLog("");  // one line end: exactly the limit
  Flush();
  EXPECT_EQ(fs::file_size(handler->LogPath()), static_cast<std::uintmax_t>(ExceptionHandler::MAX_LOG_FILESIZE));
  EXPECT_EQ(Read(handler->PreviousLogPath()), "an old previous log\n") << "not rotated at the limit";

  handler->SaveLog("over");
  Flush();
  // The 5 bytes are "over" and its line end: the text that crosses the limit still goes into the
  // full log, and only then is the file moved.
  EXPECT_EQ(fs::file_size(handler->PreviousLogPath()),
            static_cast<std::uintmax_t>(ExceptionHandler::MAX_LOG_FILESIZE) + 5)
      << "the full log replaced the previous one";
  EXPECT_EQ(LogText().rfind("=============", 0), 0u) << "the new log starts with the header";

  engine::Log::Error("after");
  engine::Log::Error("then");
  Flush();
  // "then" pushes "after" out to the new log. The 8 characters are one line end, five letters and
  // two line ends.
  EXPECT_EQ(LogText().substr(LogText().size() - 8), "\nafter\n\n");
}

TEST_F(LogFile, TheMailJoinsBothLogsAndGoesToTheOutbox) {
  // The host is built on this app's options, so that the mail ends up in the outbox under the data
  // directory.
  auto host = std::make_shared<native::DesktopHost>(native::DesktopOptions::For(app()));
  native::InstallHost(host);
  auto& hooks = core::LogFileHooks::Get();
  int mails = 0;
  hooks.userId = [] { return std::string("u-1"); };
  hooks.appVersion = [] { return std::string("2.3"); };
  hooks.currentLanguage = [] { return std::string("Deutsch"); };
  hooks.connectionType = [] { return std::string("WiFi"); };
  // The leading space in " boom" matters: the message joins time and text without a separator,
  // giving "10:15:00 boom".
  hooks.lastCrash = [] { return std::optional<core::LogFileHooks::CrashReport>({"2024-05-01 10:15:00", " boom"}); };
  hooks.sendEmail = [&mails](const std::string& subject, const std::string& body, const std::string& to,
                             const std::string& file) {
    // Counting before passing the mail on shows that the second SendLogToEmail call below started
    // no send of its own.
    ++mails;
    platform::WrapperPlugins::SendEmail(subject, body, to, file);
  };
  std::ofstream(dataDir() / "log1.txt") << "PREVIOUS\n";
  auto* handler = Started();
  engine::Log::Error("current entry");
  engine::Log::Error("pending");
  Flush();

  handler->SendLogToEmail();
  handler->SendLogToEmail();  // a send runs: nothing
  ASSERT_TRUE(zelvo_test::RunFramesSettled(frames(), app(), [&] { return !handler->IsSendingLog(); }, 50));
  EXPECT_EQ(mails, 1);
  EXPECT_EQ(Read(handler->SendingLogPath()), LogText() + "PREVIOUS\n") << "the current log before the previous";

  std::vector<fs::path> outbox;
  // The outbox also holds the attached file, so only the .json files count as mails.
  for (const auto& e : fs::directory_iterator(dataDir() / "outbox"))
    if (e.path().extension() == ".json") outbox.push_back(e.path());
  ASSERT_EQ(outbox.size(), 1u);
  const auto mail = nlohmann::json::parse(Read(outbox[0]));
  EXPECT_EQ(mail["title"], "Zelvo Log");
  EXPECT_EQ(mail["email"], hooks.supportAddress);
  EXPECT_EQ(mail["message"],
            "User ID = u-1\nApp version = 2.3 OS version : v:operatingSystem\nDevice Model = v:deviceModel\n"
            "Current Language = Deutsch\nType Connection = WiFi\n\n-=== CrashReport===-\n2024-05-01 10:15:00 boom");
  // The attachment is named in the mail and looked up beside the .json file.
  EXPECT_EQ(Read(outbox[0].parent_path() / mail["file"].get<std::string>()), Read(handler->SendingLogPath()));

  engine::Log::Error("after the send");
  engine::Log::Error("and more");
  Flush();
  // Finding this entry shows that writing goes on in the log after a send has finished.
  EXPECT_NE(LogText().find("after the send"), std::string::npos) << "the writer was opened again";
}

TEST_F(LogFile, ErrorsAreOnTheDiskAtOnceAndTheLastEntryIsWrittenAtTheEnd) {
  Started();
  engine::Log::Error("first");
  engine::Log::Error("second");
  Flush();
  EXPECT_NE(LogText().find("\nfirst\n"), std::string::npos) << "on the disk while the writer stays open";
  EXPECT_EQ(LogText().find("\nsecond\n"), std::string::npos) << "pending";

  engine::Log::Error("last words");
  // No Flush follows, so Shutdown itself has to write both "second", which "last words" completed,
  // and "last words", which no later message completes.
  app().Shutdown();
  const std::string text = LogText();
  EXPECT_NE(text.find("<Error> " + Stamp(0) + "(0.00)\nsecond\n"), std::string::npos);
  EXPECT_NE(text.find("\nlast words\n"), std::string::npos);
}

TEST_F(LogFile, MessagesFromOtherThreadsAreTakenToo) {
  Started();
  // The join ensures that both messages were logged before Flush looks at the queue. "again" is
  // there only to complete the first entry.
  std::thread([] {
    engine::Log::Error("from the pool");
    engine::Log::Error("again");
  }).join();
  Flush();
  EXPECT_NE(Entries().find("\nfrom the pool\n"), std::string::npos);
}

}  // namespace
