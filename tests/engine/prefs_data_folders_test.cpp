// Where the app keeps its files, and the application facts and notifications.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "engine/application.h"
#include "objects_support.h"

namespace {

namespace fs = std::filesystem;
using engine::Application;
using engine::ApplicationState;

// Sets an environment variable for the scope of a test.
class ScopedEnv {
 public:
  // The name is kept as a pointer, not copied, so it has to outlive this object; the string
  // literals passed in these tests do.
  ScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name) {
    // The old value is copied into m_old before the change, because setenv or unsetenv may
    // invalidate the pointer that getenv returned.
    if (const char* old = std::getenv(name)) m_old = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  // Puts back the exact earlier state: a variable that was unset is removed again, not left as an
  // empty string.
  ~ScopedEnv() {
    if (m_old) ::setenv(m_name, m_old->c_str(), 1);
    else ::unsetenv(m_name);
  }

 private:
  const char* m_name;
  // Empty when the variable was unset before, which is a different state from being set to "".
  std::optional<std::string> m_old;
};

TEST(DataFolders, CommandLineFoldersAreUsedAndCreated) {
  objects_test::TempDir dir;
  engine::AppOptions options;
  options.dataDir = dir.path() / "a" / "b";
  options.assetsDir = dir.path() / "assets";
  // Only the assets folder is made here. The data folder "a/b" and its cache are left for
  // ApplicationState to create, and the is_directory checks below prove that it does.
  fs::create_directories(options.assetsDir);
  ApplicationState state(options);
  EXPECT_EQ(state.persistentDataPath(), dir.path() / "a" / "b");
  EXPECT_TRUE(fs::is_directory(state.persistentDataPath()));
  EXPECT_EQ(state.temporaryCachePath(), dir.path() / "a" / "b" / "cache");
  EXPECT_TRUE(fs::is_directory(state.temporaryCachePath()));
  EXPECT_EQ(state.streamingAssetsPath(), dir.path() / "assets");
  EXPECT_FALSE(state.isEditor());
  EXPECT_EQ(state.platform(), engine::RuntimePlatform::Android);
}

TEST(DataFolders, DefaultsFollowTheDesktopConventions) {
  objects_test::TempDir dir;
  const engine::AppOptions options;
  {
    // Both variables are declared before the state, so they are in place when its constructor runs
    // and are restored only after it is destroyed.
    ScopedEnv data("XDG_DATA_HOME", (dir.path() / "xdg-data").string());
    ScopedEnv cache("XDG_CACHE_HOME", (dir.path() / "xdg-cache").string());
    ApplicationState state(options);
    EXPECT_EQ(state.persistentDataPath(), dir.path() / "xdg-data" / "zelvo");
    EXPECT_TRUE(fs::is_directory(state.persistentDataPath()));
    EXPECT_EQ(state.temporaryCachePath(), dir.path() / "xdg-cache" / "zelvo");
  }
  {
    // Relative XDG paths are ignored, as the convention says.
    ScopedEnv home("HOME", dir.path().string());
    // HOME points into the temporary folder, so the fallback paths land there and not in the real
    // home. The two fallbacks are reached in different ways: the data path is relative, the cache
    // path is unset.
    ScopedEnv data("XDG_DATA_HOME", std::string("relative/data"));
    ScopedEnv cache("XDG_CACHE_HOME", std::nullopt);
    ApplicationState state(options);
    EXPECT_EQ(state.persistentDataPath(), dir.path() / ".local" / "share" / "zelvo");
    EXPECT_EQ(state.temporaryCachePath(), dir.path() / ".cache" / "zelvo");
  }
}

TEST(DataFolders, ShippedAssetsOfTheSourceTreeAreFoundFromABuildFolderInIt) {
  const fs::path source = fs::weakly_canonical(ZELVO_SOURCE_DIR);
  const fs::path binary = fs::weakly_canonical(ZELVO_BINARY_DIR);
  // lexically_relative only compares text, which is why both paths are made canonical first. A
  // build folder at /src/out under /src gives "out"; one at /out gives "../out", and the test is
  // skipped.
  const auto rel = binary.lexically_relative(source);
  if (rel.empty() || *rel.begin() == "..") GTEST_SKIP() << "the build folder is outside the source tree";
  objects_test::TempDir dir;
  engine::AppOptions options;
  // assetsDir stays unset, so the state has to find the assets folder by itself.
  options.dataDir = dir.path();
  engine::Log::SetStderr(false);
  ApplicationState state(options);
  engine::Log::SetStderr(true);
  // equivalent asks whether both paths name the same folder on disk, so a different spelling of
  // the path still passes.
  EXPECT_TRUE(fs::equivalent(state.streamingAssetsPath(), source / "assets"));
}

using ApplicationFacade = objects_test::AppTest;

TEST_F(ApplicationFacade, ReflectsTheCurrentAppAndItsNotifications) {
  EXPECT_EQ(Application::persistentDataPath(), dataDir().string());
  EXPECT_EQ(Application::internetReachability(), engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  app().Application().SetInternetReachability(engine::NetworkReachability::NotReachable);
  EXPECT_EQ(Application::internetReachability(), engine::NetworkReachability::NotReachable);

  // All four handlers write to one list, so the check at the end covers the order across different
  // events too.
  std::vector<std::string> seen;
  Application::OnPauseChanged() += [&](bool p) { seen.push_back(p ? "pause" : "resume"); };
  Application::OnFocusChanged() += [&](bool f) { seen.push_back(f ? "focus" : "blur"); };
  Application::OnQuitting() += [&] { seen.push_back("quit"); };
  Application::OnLowMemory() += [&] { seen.push_back("low memory"); };
  app().SetPaused(true);
  EXPECT_TRUE(Application::isPaused());
  app().SetPaused(false);
  app().SetFocused(false);
  EXPECT_FALSE(Application::isFocused());
  app().Application().NotifyLowMemory();
  app().Shutdown();
  app().Shutdown();
  // The second "pause" comes from Shutdown, since the app had been resumed by then. The second
  // Shutdown call adds nothing, so shutting down twice raises "quit" once.
  EXPECT_EQ(seen, (std::vector<std::string>{"pause", "resume", "blur", "low memory", "pause", "quit"}));
}

// Uses plain TEST rather than the fixture, so no app exists while the static calls are made.
TEST(ApplicationWithoutApp, GivesEmptyFacts) {
  EXPECT_EQ(Application::persistentDataPath(), "");
  EXPECT_EQ(Application::internetReachability(), engine::NetworkReachability::NotReachable);
  // The handler fails the test if it ever runs, so Quit without an app must return without raising
  // the event.
  Application::OnQuitting() += [] { FAIL() << "no app to raise it"; };
  Application::Quit();
}

}  // namespace
