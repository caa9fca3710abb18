#pragma once
// The build's configuration: test and debug switches, the release switch, and
// the assets the picture and preview code reads. One instance is registered
// with Init() at start, in the current App's world; everyone reads it
// through GameConfig::Instance().

#include <cstdint>
#include <string>
#include <vector>

#include "core/serializable_dictionary.h"
#include "engine/render/color.h"

namespace core {

// A picture shipped inside the app.
struct EmbedImageInfo {
  std::string Key;
  bool IsFullscreen = false;
  std::int64_t Popularity = 0;
};

// A texture rectangle in texture units.
struct ConfigRect {
  float x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const ConfigRect&, const ConfigRect&) = default;
};

namespace GameEnums {
enum class Layers : std::uint8_t { UI = 0, Meshes = 1, Default = 2 };
}

struct GameDictionaries {
  // Layer role to engine layer name.
  using LayersDictionary = SerializableDictionary<GameEnums::Layers, std::string>;
};

class GameConfig {
 public:
  GameConfig() = default;
  GameConfig(const GameConfig&) = default;
  GameConfig& operator=(const GameConfig&) = default;
  ~GameConfig();

  // Switches.
  bool IsRelease = false;
  bool ServerEnable = true;
  bool SimpleDebug = false;
  bool IsLogInFile = false;
  bool TestEvents = false;
  bool ShowImagesId = false;
  bool ForceNotificationSend = false;
  bool TestServer = false;
  bool IsForceLockitUpdate = false;
  bool IsOnlyMainHost = false;
  bool TestBrokenSaves = false;
  bool TestX3Boosts = false;
  bool TestLowImages = false;
  bool DisableCloud = false;
  bool RegeneratePreviewToV2 = false;
  bool DisableAds = false;
  bool CheatColoring = false;
  bool CheatHint = false;
  bool ClearCashInMore = false;
  bool IsTestImagesWithJira = false;
  bool IsStatusBarHideForce = false;
  bool IsEnableColoringAnimation = false;
  bool IsSimulateANR = false;
  bool SimulateCrash = false;
  bool SimulateWebViewCrash = false;
  bool SimulateNonFatal = false;
  bool TestNewsGoogleSheet = false;

  // Assets. Materials, meshes and textures are named here; the rendering
  // code resolves the names.
  std::string ImageDefaultMaterial;
  std::string PreviewMaterial;
  std::string PreviewFullscreenMaterial;
  std::string ImageBigSharedMaterial;
  std::string BorderNormalMaterial;
  std::vector<std::string> NumberMeshes;
  std::string NumberMeshRenderer;
  std::string NumberMaterial;
  std::string NormalNumbers;
  engine::Color EnabledColor{0.5f, 0.5f, 0.5f, 1.0f};
  engine::Color DisabledColor = engine::Color::white();
  engine::Color BorderColor = engine::Color::black();
  ConfigRect FullscreenImageRect;
  ConfigRect NoFullscreenImageRect;
  std::vector<EmbedImageInfo> EmbedIds;
  GameDictionaries::LayersDictionary Layers;

  // Registers this instance and applies the build rules: a release build
  // forces every test and debug switch off and ServerEnable on; any other
  // build shows picture keys; the colouring cheat and the clear-cache help
  // are on exactly outside release.
  void Init();

  // The instance registered in the current App, or null before Init (and
  // after it is destroyed). Any thread.
  static GameConfig* Instance();
};

// True when this is a release build of the app (NDEBUG).
bool IsReleaseBuild();

// The configuration the app ships with for this build, before Init.
// A release build sets IsRelease; other builds turn the debug log on.
GameConfig DefaultGameConfig(bool releaseBuild = IsReleaseBuild());

}  // namespace core
