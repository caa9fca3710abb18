// The native bridge: every call reaches the device side with its class,
// method and values; shares and permission requests are answered once, on
// the main thread, through the "WrapperPlugins" object.

#include "platform/wrapper_plugins.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/app_paths_config.h"
#include "core/core_hooks.h"
#include "core/date_time.h"
#include "engine/log.h"
#include "engine/application.h"
#include "engine/object.h"
#include "shell/main_manager.h"
#include "tests/platform/platform_support.h"

namespace {

namespace fs = std::filesystem;
namespace classes = native::classes;
using native::Call;
using platform::WrapperPlugins;
using Permission = WrapperPlugins::AndroidPermission;
using SharedBy = WrapperPlugins::SharedBy;
using Result = std::tuple<bool, bool, SharedBy>;

class WrapperPluginsTest : public platform_test::PlatformTest {
 protected:
  // A share whose callback records its answers and their thread.
  void Share(native::Bytes bytes) {
    engine::Forget(WrapperPlugins::ShareImage(std::move(bytes), [this](bool ok, bool errors, SharedBy by) {
      answers.emplace_back(ok, errors, by);
      threads.push_back(std::this_thread::get_id());
    }));
  }
  // Lets the pool's write end and the share go on.
  void Settle() { ASSERT_TRUE(zelvo_test::SettleRealWork(frames(), app())); }

  static std::string Read(const std::string& file) {
    // A file that cannot be opened reads as an empty string, so a missing share file shows up as a
    // failed comparison.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::vector<Result> answers;
  // Grows with each answer and is not cleared between cases, so only back() belongs to the latest
  // one.
  std::vector<std::thread::id> threads;
};

TEST_F(WrapperPluginsTest, EveryCallReachesItsClassAndMethodWithItsValues) {
  struct Case {
    const char* name;
    std::function<void()> call;
    // Holds the kind of call (static, activity or field), the class, the member and the values
    // with their types, which is why the custom vibration's 250 is written as a 64-bit integer and
    // its 80 is not.
    Call expected;
  };
  // ShareApp takes one text and fills in the other two values itself, and a mail without a file is
  // sent with one value fewer, not with an empty path.
  const std::vector<Case> cases = {
      {"share text", [] { WrapperPlugins::ShareText("h", "s", "t"); }, Call::Static(classes::kShare, "share", "h", "s", "t")},
      {"share app", [] { WrapperPlugins::ShareApp("come"); }, Call::Static(classes::kShare, "share", "", "Share", "come")},
      {"mail: the address before the message",
       [] { WrapperPlugins::SendEmail("title", "body", "a@b.c", "/tmp/log.txt"); },
       Call::Static(classes::kEmail, "Send", native::Activity{}, "title", "a@b.c", "body", "/tmp/log.txt")},
      {"mail without a file", [] { WrapperPlugins::SendEmail("title", "body", "a@b.c"); },
       Call::Static(classes::kEmail, "Send", native::Activity{}, "title", "a@b.c", "body")},
      {"right", [] { WrapperPlugins::PlayVibroRight(); }, Call::Static(classes::kVibro, "PlayVibroRight")},
      {"medium is right", [] { WrapperPlugins::PlayVibroMedium(); }, Call::Static(classes::kVibro, "PlayVibroRight")},
      {"wrong", [] { WrapperPlugins::PlayVibroWrong(); }, Call::Static(classes::kVibro, "PlayVibroWrong")},
      {"custom: long and int", [] { WrapperPlugins::PlayVibroCustom(250, 80); },
       Call::Static(classes::kVibro, "PlayVibroCustom", std::int64_t{250}, 80)},
      {"has permission", [] { WrapperPlugins::CheckWritePermission(Permission::WRITE_EXTERNAL_STORAGE); },
       Call::Static(classes::kPermissions, "hasPermission", "android.permission.WRITE_EXTERNAL_STORAGE")},
      {"toast", [] { WrapperPlugins::Toast("hi", true); }, Call::Static(classes::kSystem, "Toast", "hi", true)},
      {"settings page", [] { WrapperPlugins::OpenAppSettings(); }, Call::Static(classes::kSystem, "OpenAppSettings")},
      {"installed app", [] { WrapperPlugins::IsPackageInstalled("com.x.y"); },
       Call::Static(classes::kMyTools, "isAppInstalled", "com.x.y")},
      {"deep link, as one value", [] { WrapperPlugins::OpenDeepLink("https://x.y/?a=1;rm -rf ~"); },
       Call::Static(classes::kBrowser, "OpenURL", "https://x.y/?a=1;rm -rf ~")},
      {"minimise", [] { WrapperPlugins::Minimize(); }, Call::OnActivity("moveTaskToBack", true)},
      {"settings event", [] { WrapperPlugins::LogSettingsEvent("sound_off"); },
       Call::Static(classes::kMakerWrapper, "LogSettingsEvent", "sound_off")},
      {"crash test", [] { WrapperPlugins::SimulateCrash(); }, Call::Static(classes::kMakerWrapper, "SimulateCrash")},
      {"hang test", [] { WrapperPlugins::SimulateAnr2(); }, Call::Static(classes::kMakerWrapper, "AnotherSimulateANR")},
      {"signal test", [] { WrapperPlugins::SimulateSignal11(); }, Call::OnActivity("SimulateSiganl11")},
      {"instagram: a file uri", [] { WrapperPlugins::ShareVideoInstagram("/v.mp4"); },
       Call::Static(classes::kInstagram, "ShareVideo", "file:///v.mp4")},
      {"facebook video: the path only", [] { WrapperPlugins::ShareVideoFacebook("h", "s", "t", "/v.mp4"); },
       Call::Static(classes::kFacebook, "ShareVideo", "/v.mp4")},
      {"app instance id: a field", [] { WrapperPlugins::GetUniqueID(); },
       Call::Field(classes::kMakerWrapper, "appInstanceId")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host->ClearCalls();
    c.call();
    EXPECT_EQ(OnlyCall(), c.expected);
  }
}

TEST_F(WrapperPluginsTest, ResultsComeBackAndTheLocaleNamesJapanShort) {
  // The exact text ja_JP becomes jp; with a suffix it is another text and passes through
  // unchanged, so this is no match on a prefix.
  host->SetResult(classes::kSystem, "GetLocale", std::string("ja_JP"));
  EXPECT_EQ(WrapperPlugins::GetLocale(), "jp");
  host->SetResult(classes::kSystem, "GetLocale", std::string("ja_JP.UTF-8"));
  EXPECT_EQ(WrapperPlugins::GetLocale(), "ja_JP.UTF-8");

  host->SetResult(classes::kMyTools, "isAppInstalled", true);
  EXPECT_TRUE(WrapperPlugins::IsPackageInstalled("com.x"));
  host->SetResult(classes::kMakerWrapper, "NvGetLibraryTimeout", std::int32_t{7});
  EXPECT_EQ(WrapperPlugins::GetLibraryTimeout(), 7);

  // The density is read once and kept.
  host->SetResult(classes::kScreen, "getScreenDensity", 2.5f);
  EXPECT_EQ(WrapperPlugins::Density(), 2.5f);
  host->SetResult(classes::kScreen, "getScreenDensity", 1.0f);
  EXPECT_EQ(WrapperPlugins::Density(), 2.5f);
  EXPECT_EQ(host->Count(classes::kScreen, "getScreenDensity"), 1u);
}

// Each case goes the whole way: the bytes are written to a file, the share page is opened with its
// path, the device's answer is posted, and a frame is run so that it can reach the callback.
TEST_F(WrapperPluginsTest, ShareWritesTheImageAndEachAnswerReachesTheCallbackOnce) {
  struct Case {
    const char* answer;
    std::optional<Result> result;  // nothing: ignored, the share stays pending
  };
  // An answer is a name and a number with a semicolon between them. For the gallery the number
  // decides: 1 gives success and 0 an error. For another app the name is enough, so the mail row
  // succeeds with 0. An empty name and Cancel give neither success nor error, and a text without a
  // semicolon is no answer.
  const std::vector<Case> cases = {
      {"SaveIntoGalleryActivity;1", Result{true, false, SharedBy::Gallery}},
      {"SaveIntoGalleryActivity;0", Result{false, true, SharedBy::Gallery}},
      {"com.mail.ComposeActivity;0", Result{true, false, SharedBy::Unknown}},
      {";0", Result{false, false, SharedBy::Unknown}},  // closed without a choice
      {"Cancel;0", Result{false, false, SharedBy::Unknown}},
      {"SaveIntoGalleryActivity", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    answers.clear();
    host->ClearCalls();
    Share({0xFF, 0xD8, 0x01});
    // The page opens only after the file is written, so the host has no shareImage call to look at
    // until this is done.
    Settle();
    const auto shown = host->CallsTo(classes::kShare, "shareImage");
    ASSERT_EQ(shown.size(), 1u);
    const auto& args = shown[0].args;
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[0], native::Value(std::string("Share image..")));
    EXPECT_EQ(args[1], native::Value(std::string("Subject")));
    EXPECT_EQ(args[2], native::Value(std::string("share_text")));
    const std::string path = std::get<std::string>(args[3]);
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(core::AppPathsConfig::SavesPath()).parent_path());
    EXPECT_EQ(fs::path(path).filename().string().rfind("zelvo_share_", 0), 0u) << path;
    // The expected text can be built from a literal because none of the three bytes is 0; a zero
    // would end it early.
    EXPECT_EQ(Read(path), std::string("\xFF\xD8\x01"));

    host->Post({"WrapperPlugins", "ShareImageCallback", c.answer});
    host->Post({"WrapperPlugins", "ShareImageCallback", c.answer});  // a second answer finds none pending
    frames().RunFrames(1);
    if (c.result) {
      EXPECT_EQ(answers, std::vector<Result>{*c.result});
      // Frames run on the test's thread, so this shows that the callback came from a frame and not
      // from the pool that wrote the file.
      EXPECT_EQ(threads.back(), std::this_thread::get_id());
    } else {
      EXPECT_TRUE(answers.empty());
      // X counts as a named app, so it closes the share that the malformed answer left open; the
      // answer it brings proves that the share was still waiting.
      host->Post({"WrapperPlugins", "ShareImageCallback", "X;1"});  // still pending
      frames().RunFrames(1);
      EXPECT_EQ(answers, (std::vector<Result>{{true, false, SharedBy::Unknown}}));
    }
  }
}

TEST_F(WrapperPluginsTest, TwoSharesInOneSecondKeepTheirOwnFiles) {
  // The name of a shared file goes down to the second. Holding the clock still puts both shares
  // into one second, and the value is read before the hook is set, so the lambda only hands back a
  // fixed number.
  const std::int64_t now = core::DateTime::SystemUtcNowTicks();
  core::CoreHooks::Get().utcNowTicks = [now] { return now; };
  // Both start before the writes are waited for, and their contents differ in length as well as in
  // value, so a file written by the wrong share or over a longer one would show.
  Share({1, 1, 1});
  Share({2, 2});
  Settle();
  // The writes may end in either order; the first share took the plain name.
  std::map<std::string, std::string> files;  // name -> content
  for (const Call& shown : host->CallsTo(classes::kShare, "shareImage")) {
    const std::string path = std::get<std::string>(shown.args[3]);
    files[fs::path(path).filename().string()] = Read(path);
  }
  const std::string stem = "zelvo_share_" + core::DateTime::Now().ToString("yyyyMMddHHmmss");
  EXPECT_EQ(files, (std::map<std::string, std::string>{{stem + ".jpg", "\1\1\1"}, {stem + "_2.jpg", "\2\2"}}));
}

TEST_F(WrapperPluginsTest, ShareThatCannotGoOnIsAnsweredAsAFailure) {
  // During a soft restart nothing is shown, and the caller still hears back.
  auto object = engine::GameObject::Create("Controller");
  auto* controller = object->AddComponent<shell::MainManager>();
  controller->SetShowingSplash(true);
  Share({1});
  Settle();
  EXPECT_EQ(host->Count(classes::kShare, "shareImage"), 0u);
  EXPECT_EQ(answers, (std::vector<Result>{{false, true, SharedBy::Unknown}}));
  // Taken back, or the second half would fail for this reason and not reach the file write.
  controller->SetShowingSplash(false);

  // A file that cannot be written: a plain file stands where the saves folder goes.
  answers.clear();
  const fs::path saves = fs::path(core::AppPathsConfig::SavesPath()).parent_path();
  // With a plain file under that name the folder can neither be used nor created, so the write
  // fails whatever rights the test runs with.
  fs::remove_all(saves);
  std::ofstream(saves) << "in the way";
  engine::LogCapture log;
  Share({1});
  Settle();
  EXPECT_EQ(host->Count(classes::kShare, "shareImage"), 0u);
  EXPECT_EQ(answers, (std::vector<Result>{{false, true, SharedBy::Unknown}}));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "ShareImage: cannot write"));
}

TEST_F(WrapperPluginsTest, PermissionBatchAsksInOrderAndCompletesOnceWhateverTheAnswers) {
  // Every request is refused, with no name in the answer. An unnamed answer goes to the batch, so
  // each refusal moves it on: CAMERA, RECORD_AUDIO, READ_SMS, then the callback.
  host->AnswerOnCall(classes::kPermissions, "requestPermission", {"WrapperPlugins", "NotPermit", ""});
  int completed = 0;
  WrapperPlugins::RequestWritePermission({Permission::CAMERA, Permission::RECORD_AUDIO, Permission::READ_SMS},
                                         [&] { ++completed; });
  frames().RunFrames(5);
  std::vector<Call> expected;
  for (const char* p : {"CAMERA", "RECORD_AUDIO", "READ_SMS"})
    expected.push_back(Call::Static(classes::kPermissions, "requestPermission", std::string("android.permission.") + p));
  EXPECT_EQ(host->CallsTo(classes::kPermissions, "requestPermission"), expected);
  // The callback tells that the batch is over, not that anything was granted: here all three were
  // refused.
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(WrapperPlugins::PendingPermissionRequests(), 0u);
}

TEST_F(WrapperPluginsTest, SingleRequestDuringABatchLeavesTheBatchToFinish) {
  int completed = 0;
  std::vector<std::string> single;
  WrapperPlugins::RequestWritePermission({Permission::CAMERA, Permission::RECORD_AUDIO}, [&] { ++completed; });
  WrapperPlugins::RequestWritePermission(
      Permission::READ_CONTACTS, [&] { single.push_back("permit"); }, [&] { single.push_back("refused"); });
  // The batch counts as one request though it names two permissions; the other is the single one.
  ASSERT_EQ(WrapperPlugins::PendingPermissionRequests(), 2u);

  // The single one's answer names it; the batch's comes without a name.
  engine::SendMessage("WrapperPlugins", "NotPermit", "android.permission.READ_CONTACTS");
  EXPECT_EQ(single, std::vector<std::string>{"refused"});
  // The unnamed answer settles CAMERA, and only then does the batch ask for its second permission.
  engine::SendMessage("WrapperPlugins", "OnPermit", "");
  EXPECT_EQ(host->CallsTo(classes::kPermissions, "requestPermission").back(),
            Call::Static(classes::kPermissions, "requestPermission", "android.permission.RECORD_AUDIO"));
  // The last permission, answered by its short name without the android.permission prefix, ends
  // the batch as well.
  engine::SendMessage("WrapperPlugins", "OnPermit", "RECORD_AUDIO");
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(single.size(), 1u);

  // An answer nobody waits for does nothing.
  engine::SendMessage("WrapperPlugins", "OnPermit", "");
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(single.size(), 1u);
}

TEST_F(WrapperPluginsTest, AppSizeBuckets) {
  constexpr std::int64_t MiB = 1024 * 1024;
  // A limit belongs to the bucket above it: 49.9 MiB gives 50, while 50 MiB gives 100. The steps
  // are uneven, so 250 MiB lands in 400. Multiplying before dividing keeps the tenths in whole
  // numbers: MiB * 499 / 10 is 52323942 bytes, just below the 52428800 of 50 MiB.
  const std::vector<std::pair<std::int64_t, int>> cases = {
      {0, 50},        {MiB * 499 / 10, 50},   {50 * MiB, 100},  {MiB * 1999 / 10, 200},
      {200 * MiB, 400}, {250 * MiB, 400}, {MiB * 3999 / 10, 400}, {400 * MiB, 600},
  };
  for (const auto& [bytes, bucket] : cases) EXPECT_EQ(WrapperPlugins::AppSizeBucket(bytes), bucket) << bytes;
}

TEST_F(WrapperPluginsTest, AppSizeWalksEachFolderOnceAndOnlyOncePerRun) {
  const fs::path persistent = app().Application().persistentDataPath();
  const fs::path cache = app().Application().temporaryCachePath();
  const fs::path assets = app().Application().streamingAssetsPath();
  fs::create_directories(persistent / "a" / "b");
  std::ofstream(persistent / "a" / "b" / "deep.bin") << std::string(1000, 'x');
  std::ofstream(assets / "pic.pkg") << std::string(300, 'y');
  fs::create_directories(cache);
  std::ofstream(cache / "tmp.bin") << std::string(20, 'z');

  // What the walk should find: every file under the folders, each once.
  std::uintmax_t expected = 0;
  for (const fs::path& root : {persistent, assets, cache}) {
    // A folder inside the persistent one was counted with it. The added slash keeps a neighbour
    // whose name only starts the same, such as data2 beside data, from being taken for a folder
    // inside.
    if (root != persistent && root.string().rfind(persistent.string() + "/", 0) == 0) continue;
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file()) expected += e.file_size();
  }
  expected += fs::file_size(fs::read_symlink("/proc/self/exe"));

  engine::LogCapture log;
  // The bucket is too coarse to show a missed small file, so the exact sum is checked in the log
  // line below.
  EXPECT_EQ(WrapperPlugins::GetAppSize(), WrapperPlugins::AppSizeBucket(static_cast<std::int64_t>(expected)));
  EXPECT_TRUE(log.Contains(engine::LogType::Log, "files size = " + std::to_string(expected)));
  EXPECT_TRUE(log.Contains(engine::LogType::Log, "files size Application.persistentDataPath " + persistent.string()));

  // A second capture is needed, as the first already holds the line whose absence is checked.
  engine::LogCapture again;
  // 5000 bytes more would change the sum, so the missing log line shows that the folders were not
  // walked again.
  std::ofstream(persistent / "more.bin") << std::string(5000, 'x');
  EXPECT_EQ(WrapperPlugins::GetAppSize(), WrapperPlugins::AppSizeBucket(static_cast<std::int64_t>(expected)));
  EXPECT_FALSE(again.Contains(engine::LogType::Log, "files size = "));
}

}  // namespace
