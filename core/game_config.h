#pragma once
// The build's configuration: test and debug switches, the release switch, and
// the assets the picture and preview code reads. One instance is registered
// with Init() at start, in the current App's world; everyone reads it
// through GameConfig::Instance().

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/serializable_dictionary.h"
#include "engine/render/color.h"

namespace engine {
class Material;
class Mesh;
class Texture2D;
}  // namespace engine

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

// The template of a number's renderer the shipped configuration names.
inline constexpr const char* kNumberMeshRendererTemplate = "NumberMeshRenderer";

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

  // Assets. The preview materials are named here; the rendering code
  // resolves the names.
  std::string PreviewMaterial;
  std::string PreviewFullscreenMaterial;
  std::string ImageBigSharedMaterial;
  std::string BorderNormalMaterial;
  // The colouring scene's assets (LoadSceneAssets makes them).
  // Shared by every piece; its "_Color" is each piece's overlay.
  std::shared_ptr<engine::Material> ImageDefaultMaterial;
  // Entry k draws the number k + 1: one quad per digit, about one unit
  // high, centred on the origin, its uv in NormalNumbers.
  std::vector<std::shared_ptr<engine::Mesh>> NumberMeshes;
  // The template of a number's renderer (a MeshFilter and a MeshRenderer).
  std::string NumberMeshRenderer = kNumberMeshRendererTemplate;
  // Shared by every number: the digits' alpha, "_Color" idle and
  // "_HoverColor" while the number's colour is selected.
  std::shared_ptr<engine::Material> NumberMaterial;
  // The digits 0 to 9 side by side (Alpha8).
  std::shared_ptr<engine::Texture2D> NormalNumbers;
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

  // Makes the colouring scene's materials, number meshes and numbers
  // texture (the digits drawn with the game's font) where they are unset.
  // Main thread, inside an App. The digits' font missing leaves no number
  // meshes, with an error logged: pictures then show no numbers.
  void LoadSceneAssets();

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
