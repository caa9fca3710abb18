// The machine's facts and the always-granting plugins: ids kept in the
// data folder, the locale from the environment, permissions answered.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/log.h"
#include "tests/native/native_support.h"

namespace {

using native::classes::kMakerWrapper;
using native::classes::kPermissions;
using native::classes::kSystem;
using NativeSystemFacts = native_test::NativeTest;

// Asks a desktop host for machine facts and permissions and checks the shape or the rule of the
// answers, since ids and dates differ from run to run. Ids live in a file of the data folder, so
// hosts over one folder agree and a host over another differs. The locale is read from
// process-wide variables, which a guard object saves and puts back around each case.
TEST_F(NativeSystemFacts, IdsAreMadeOnceAndKeptInTheDataFolder) {
  auto first = Desktop();
  const std::string adid = first->CallStatic<std::string>(kSystem, "GetAdid");
  const std::string androidId = first->GetStatic<std::string>(kMakerWrapper, "androidId");
  const std::string instanceId = first->GetStatic<std::string>(kMakerWrapper, "appInstanceId");
  using native_test::HasShape;
  // The shape fixes the 4 but lets any hex digit stand at index 19, the start of the fourth group,
  // where a version 4 UUID allows only 8, 9, a or b. The shape goes first, because it proves the
  // text is long enough to index.
  EXPECT_TRUE(HasShape(adid, "xxxxxxxx-xxxx-4xxx-xxxx-xxxxxxxxxxxx") && std::string("89ab").find(adid[19]) != std::string::npos)
      << adid;
  EXPECT_TRUE(HasShape(androidId, std::string(16, 'x'))) << androidId;
  EXPECT_TRUE(HasShape(instanceId, std::string(32, 'x'))) << instanceId;

  auto later = Desktop();  // the next run over the same folder
  EXPECT_EQ(later->CallStatic<std::string>(kSystem, "GetAdid"), adid);
  EXPECT_EQ(later->GetStatic<std::string>(kMakerWrapper, "androidId"), androidId);

  zelvo_test::TempDir elsewhere;
  native::DesktopOptions other;
  other.dataDir = elsewhere.path();
  EXPECT_NE(native::DesktopHost(other).CallStatic<std::string>(kSystem, "GetAdid"), adid);
}

TEST_F(NativeSystemFacts, AnUnreadableIdFileIsReplaced) {
  Write(dataDir() / "device.json", "{ not json");
  engine::LogCapture capture;
  const std::string adid = Desktop()->CallStatic<std::string>(kSystem, "GetAdid");
  EXPECT_TRUE(capture.Contains(engine::LogType::Error, "device.json is unreadable"));
  EXPECT_FALSE(adid.empty());
  // A third id would appear here if the replacement were used but not written back.
  EXPECT_EQ(Desktop()->CallStatic<std::string>(kSystem, "GetAdid"), adid) << "the new ids are kept";
}

TEST_F(NativeSystemFacts, InstallDateIsAUtcTime) {
  const std::string date = Desktop()->CallStatic<std::string>(kSystem, "GetInstallDate");
  // Checks digits and separators only; a month of 99 would pass.
  EXPECT_TRUE(native_test::HasShape(date, native_test::kUtcShape)) << date;
}

// Sets the locale variables for one case and puts them back.
class LocaleEnvironment {
 public:
  LocaleEnvironment() {
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      // Copies the text, because a later setenv may invalidate getenv's pointer. An unset variable
      // is kept apart from an empty one, so that each is restored as it was.
      m_saved.push_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  ~LocaleEnvironment() {
    // Relies on m_saved having the order of kNames.
    for (std::size_t i = 0; i < m_saved.size(); ++i) Set(kNames[i], m_saved[i]);
  }
  static void Set(const char* name, const std::optional<std::string>& value) {
    // An empty string sets the variable to empty, and only nullopt removes it; the cases need
    // both.
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

 private:
  std::vector<std::optional<std::string>> m_saved;
};

TEST_F(NativeSystemFacts, LocaleComesFromTheEnvironment) {
  auto host = Desktop();
  struct Case {
    std::optional<std::string> all, messages, lang;
    std::string locale;
  };
  // LC_ALL goes before LC_MESSAGES, and that before LANG; an empty value counts as unset, so ""
  // with fr_FR gives fr_FR. The part from '.' or '@' on is cut, as in de_DE@euro to de_DE. C,
  // POSIX, nothing at all and text that is no locale fall back to en_US.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, "ja_JP.UTF-8", "ja_JP"},
      {std::nullopt, "de_DE@euro", "ja_JP.UTF-8", "de_DE"},
      {"pt_BR.utf8", "de_DE", "ja_JP", "pt_BR"},
      {"", std::nullopt, "fr_FR", "fr_FR"},
      {std::nullopt, std::nullopt, "C.UTF-8", "en_US"},
      {std::nullopt, std::nullopt, "POSIX", "en_US"},
      {std::nullopt, std::nullopt, std::nullopt, "en_US"},
      {std::nullopt, std::nullopt, "../../etc", "en_US"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    // Made before the first Set, so it saves the real values; it puts them back at the end of each
    // round. One host serves all cases, so the variables must be read on every call.
    LocaleEnvironment restore;
    LocaleEnvironment::Set("LC_ALL", c.all);
    LocaleEnvironment::Set("LC_MESSAGES", c.messages);
    LocaleEnvironment::Set("LANG", c.lang);
    EXPECT_EQ(host->CallStatic<std::string>(kSystem, "GetLocale"), c.locale);
  }
}

TEST_F(NativeSystemFacts, PermissionsAreGrantedAndTheRequestAnswered) {
  auto host = Desktop();
  auto* plugins = Listen("WrapperPlugins", {"OnPermit", "NotPermit"});
  EXPECT_TRUE(host->CallStatic<bool>(kPermissions, "hasPermission", "android.permission.CAMERA"));
  host->CallStatic(kPermissions, "requestPermission", "android.permission.CAMERA");
  host->CallStatic(kPermissions, "requestPermission", "android.permission.RECORD_AUDIO");
  EXPECT_TRUE(plugins->got.empty());
  frames().RunFrames(1);
  // One frame delivers both answers, in the order of the requests, and NotPermit is never called.
  EXPECT_EQ(plugins->got, (std::vector<std::string>{"OnPermit:android.permission.CAMERA",
                                                    "OnPermit:android.permission.RECORD_AUDIO"}));
}

TEST_F(NativeSystemFacts, WhatTheDesktopHasNotAnswersNo) {
  auto host = Desktop();
  EXPECT_FALSE(host->CallStatic<bool>(native::classes::kMyTools, "isAppInstalled", "com.example.app"));
  EXPECT_FALSE(host->CallStatic<bool>(kSystem, "LaunchPackageInstalled"));
  EXPECT_FALSE(host->CallStatic<bool>(native::classes::kFacebook, "CanSharePhoto"));
  EXPECT_FALSE(host->CallStatic<bool>(native::classes::kInstagram, "CanShareVideo"));
  EXPECT_FALSE(host->CallStatic<bool>(native::classes::kActivity, "isCanShowStatusBar"));
  // The density depends on the machine, so only its sign is checked.
  EXPECT_GT(host->CallStatic<float>(native::classes::kScreen, "getScreenDensity"), 0.0f);
}

}  // namespace

