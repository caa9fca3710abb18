// The app's folders, the temporary-cache clean-up and the content host.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/app_paths_config.h"
#include "engine/application.h"
#include "settings_support.h"

namespace core {
namespace {

namespace fs = std::filesystem;

class AppPathsTest : public settings_test::AppFixture {
 protected:
  static void Touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
  }
};

TEST_F(AppPathsTest, FoldersAreCreatedUnderTheDataFolder) {
  const std::string data = engine::Application::persistentDataPath();
  EXPECT_EQ(AppPathsConfig::SavesPath(), data + "/Saves/");
  EXPECT_EQ(AppPathsConfig::SavedImagesPath(), data + "/SavedImages/");
  EXPECT_EQ(AppPathsConfig::DownloadsPath(), data + "/StreamingAssets/");
  EXPECT_EQ(AppPathsConfig::StreamingAssetsPath(), engine::Application::streamingAssetsPath() + "/");
  for (const std::string& folder :
       {AppPathsConfig::SavesPath(), AppPathsConfig::SavedImagesPath(), AppPathsConfig::DownloadsPath()})
    EXPECT_TRUE(fs::is_directory(folder)) << folder;
}

TEST_F(AppPathsTest, StartEmptiesTheTemporaryCacheOfFilesButKeepsSubfolders) {
  const fs::path cache = engine::Application::temporaryCachePath();
  Touch(cache / "left-over.png");
  Touch(cache / "other.tmp");
  Touch(cache / "keep" / "inner.bin");
  fs::create_symlink(cache / "keep", cache / "link-to-folder");

  // The next start sets the folders up on their first use.
  StopApp();
  StartApp();
  AppPathsConfig::SavesPath();
  EXPECT_FALSE(fs::exists(cache / "left-over.png"));
  EXPECT_FALSE(fs::exists(cache / "other.tmp"));
  EXPECT_TRUE(fs::exists(cache / "keep" / "inner.bin"));
  // A link is removed as a file; what it points to stays.
  EXPECT_FALSE(fs::exists(fs::symlink_status(cache / "link-to-folder")));
  EXPECT_TRUE(fs::is_directory(cache / "keep"));
}

TEST_F(AppPathsTest, HostChangesInMemoryOnly) {
  const std::string initial = AppPathsConfig::Host();
  EXPECT_EQ(initial, AppPathsConfig::DefaultHost);
  EXPECT_EQ(initial.back(), '/');
  AppPathsConfig::SetHost(initial);
  EXPECT_EQ(AppPathsConfig::Host(), initial);
  AppPathsConfig::SetHost("http://mirror.example/content/");
  EXPECT_EQ(AppPathsConfig::Host(), "http://mirror.example/content/");
  // The next start begins from the default again.
  StopApp();
  StartApp();
  EXPECT_EQ(AppPathsConfig::Host(), initial);
}

}  // namespace
}  // namespace core
