// The configuration's build rules.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/game_config.h"
#include "tools/sample-pictures/designs.h"

namespace core {
namespace {

// Every switch, by name, so the rules are checked one by one.
std::vector<std::pair<const char*, bool GameConfig::*>> Switches() {
  // Each entry pairs a switch's name with a pointer to that member, so a test can loop over the
  // table, reach the field as config.*member and name it in a failure. The tests choose their
  // expectations by comparing these names as text, so a changed string here changes what is
  // expected. A switch left out of the table is not checked by the loops.
  return {
      {"IsRelease", &GameConfig::IsRelease},
      {"ServerEnable", &GameConfig::ServerEnable},
      {"SimpleDebug", &GameConfig::SimpleDebug},
      {"IsLogInFile", &GameConfig::IsLogInFile},
      {"TestEvents", &GameConfig::TestEvents},
      {"ShowImagesId", &GameConfig::ShowImagesId},
      {"ForceNotificationSend", &GameConfig::ForceNotificationSend},
      {"TestServer", &GameConfig::TestServer},
      {"IsForceLockitUpdate", &GameConfig::IsForceLockitUpdate},
      {"IsOnlyMainHost", &GameConfig::IsOnlyMainHost},
      {"TestBrokenSaves", &GameConfig::TestBrokenSaves},
      {"TestX3Boosts", &GameConfig::TestX3Boosts},
      {"TestLowImages", &GameConfig::TestLowImages},
      {"DisableCloud", &GameConfig::DisableCloud},
      {"RegeneratePreviewToV2", &GameConfig::RegeneratePreviewToV2},
      {"DisableAds", &GameConfig::DisableAds},
      {"CheatColoring", &GameConfig::CheatColoring},
      {"CheatHint", &GameConfig::CheatHint},
      {"ClearCashInMore", &GameConfig::ClearCashInMore},
      {"IsTestImagesWithJira", &GameConfig::IsTestImagesWithJira},
      {"IsStatusBarHideForce", &GameConfig::IsStatusBarHideForce},
      {"IsEnableColoringAnimation", &GameConfig::IsEnableColoringAnimation},
      {"IsSimulateANR", &GameConfig::IsSimulateANR},
      {"SimulateCrash", &GameConfig::SimulateCrash},
      {"SimulateWebViewCrash", &GameConfig::SimulateWebViewCrash},
      {"SimulateNonFatal", &GameConfig::SimulateNonFatal},
      {"TestNewsGoogleSheet", &GameConfig::TestNewsGoogleSheet},
  };
}

TEST(GameConfigTest, NewConfigHasTheConstructorValues) {
  const GameConfig config;
  for (const auto& [name, member] : Switches()) {
    SCOPED_TRACE(name);
    // ServerEnable is the one switch expected to be on in a new config; the comparison gives true
    // for that name and false for the rest.
    EXPECT_EQ(config.*member, std::string_view(name) == "ServerEnable");
  }
  EXPECT_EQ(config.EnabledColor, engine::Color(0.5f, 0.5f, 0.5f, 1.0f));
  EXPECT_EQ(config.DisabledColor, engine::Color::white());
  EXPECT_EQ(config.BorderColor, engine::Color::black());
  EXPECT_EQ(config.FullscreenImageRect, ConfigRect{});
  EXPECT_EQ(config.NoFullscreenImageRect, ConfigRect{});
  EXPECT_TRUE(config.EmbedIds.empty());
}

TEST(GameConfigTest, ReleaseForcesEveryTestSwitchOff) {
  GameConfig config;
  for (const auto& [name, member] : Switches()) config.*member = true;
  // ServerEnable starts off while the others start on. Init must therefore turn it on itself for
  // the check below to find it true.
  config.ServerEnable = false;
  config.Init();
  for (const auto& [name, member] : Switches()) {
    SCOPED_TRACE(name);
    const std::string_view n(name);
    // IsForceLockitUpdate was set to true above and must come through Init unchanged, although the
    // other test switches are cleared in a release build.
    EXPECT_EQ(config.*member, n == "IsRelease" || n == "ServerEnable" || n == "IsForceLockitUpdate");
  }
}

TEST(GameConfigTest, OtherBuildsShowKeysAndCheatsAndKeepTheRest) {
  {
    GameConfig config;
    // Starting from all off shows what Init turns on by itself outside a release: exactly three
    // switches. ServerEnable stays off here, so only the release path forces it.
    for (const auto& [name, member] : Switches()) config.*member = false;
    config.Init();
    for (const auto& [name, member] : Switches()) {
      SCOPED_TRACE(name);
      const std::string_view n(name);
      EXPECT_EQ(config.*member, n == "ShowImagesId" || n == "CheatColoring" || n == "ClearCashInMore");
    }
  }
  {
    GameConfig config;
    for (const auto& [name, member] : Switches()) config.*member = true;
    // The second half starts from all on apart from IsRelease, which shows the other direction:
    // Init clears none of the switches when the build is not a release.
    config.IsRelease = false;
    config.Init();
    for (const auto& [name, member] : Switches()) {
      SCOPED_TRACE(name);
      EXPECT_EQ(config.*member, std::string_view(name) != "IsRelease");
    }
  }
}

TEST(GameConfigTest, InstanceIsTheRegisteredConfigWhileItLives) {
  // The configs of the other tests are locals that have gone out of scope, so nothing may still be
  // registered here. A config that outlived its test would break this check.
  EXPECT_EQ(GameConfig::Instance(), nullptr);
  {
    GameConfig first;
    first.Init();
    EXPECT_EQ(GameConfig::Instance(), &first);
    {
      // The copy is destroyed at the inner closing brace. Its destructor must leave the
      // registration alone, because the registered address belongs to first; the check after the
      // brace proves that it does.
      GameConfig copy = first;  // a copy is not registered
      EXPECT_EQ(GameConfig::Instance(), &first);
    }
    EXPECT_EQ(GameConfig::Instance(), &first);
  }
  EXPECT_EQ(GameConfig::Instance(), nullptr);
}

TEST(GameConfigTest, DefaultConfigurationPerBuild) {
  // The function returns the config by value and Init is called on the local afterwards, since it
  // is Init that applies the build rules and registers the object it is called on.
  GameConfig release = DefaultGameConfig(true);
  release.Init();
  EXPECT_TRUE(release.IsRelease);
  EXPECT_TRUE(release.ServerEnable);
  EXPECT_FALSE(release.SimpleDebug);
  EXPECT_FALSE(release.CheatColoring);

  GameConfig debug = DefaultGameConfig(false);
  debug.Init();
  EXPECT_FALSE(debug.IsRelease);
  EXPECT_TRUE(debug.ServerEnable);
  EXPECT_TRUE(debug.SimpleDebug);
  EXPECT_TRUE(debug.ShowImagesId);
  EXPECT_TRUE(debug.CheatColoring);
  EXPECT_FALSE(debug.DisableAds);
}

// The built-in pictures are those the content kit ships: the same keys in the
// same order, with the kit's full-screen marks and popularity.
TEST(GameConfigTest, BuiltInPicturesAreTheKitsShippedOnes) {
  struct Picture {
    std::string key;
    bool fullscreen;
    long popularity;
  };
  std::vector<Picture> kit;
  for (const samples::Design& design : samples::AllDesigns())
    if (design.embedded) kit.push_back({design.key, design.fullscreen, design.popularity});
  // Without this check an empty kit and an empty configuration would agree, and the test would
  // pass without comparing anything.
  ASSERT_FALSE(kit.empty());
  for (const bool releaseBuild : {true, false}) {
    std::vector<Picture> config;
    for (const EmbedImageInfo& e : DefaultGameConfig(releaseBuild).EmbedIds)
      config.push_back({e.Key, e.IsFullscreen, static_cast<long>(e.Popularity)});
    // The sizes must match before the loop, because i runs over the kit and also indexes config.
    // ASSERT leaves the test here, where EXPECT would go on and could read past the end.
    ASSERT_EQ(config.size(), kit.size()) << releaseBuild;
    for (std::size_t i = 0; i < kit.size(); ++i) {
      EXPECT_EQ(config[i].key, kit[i].key) << i;
      EXPECT_EQ(config[i].fullscreen, kit[i].fullscreen) << kit[i].key;
      EXPECT_EQ(config[i].popularity, kit[i].popularity) << kit[i].key;
    }
  }
}

}  // namespace
}  // namespace core
