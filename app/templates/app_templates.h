#pragma once
// The app's templates: what an editor would have built, as functions that
// build object trees, registered by name.

namespace app {

inline constexpr const char* kSplashScreenTemplate = "SplashScreen";
inline constexpr const char* kSceneToolsTemplate = "SceneTools";
inline constexpr const char* kWindowsManagerTemplate = "WindowsManager";
inline constexpr const char* kMenuPhoneTemplate = "MenuPhone";
inline constexpr const char* kMenuTabletTemplate = "MenuTablet";
inline constexpr const char* kGdprManagerTemplate = "GdprManager";
// The colouring scene's controller with its screen, and the palette in it.
inline constexpr const char* kGamePhoneTemplate = "GamePhone";
inline constexpr const char* kGameTabletTemplate = "GameTablet";
inline constexpr const char* kSymbolsPanelTemplate = "SymbolsPanel";

// Sort orders of the screen canvases: the launch screen over the white
// overlay over the windows.
inline constexpr int kSplashSortOrder = 200;
inline constexpr int kOverlaySortOrder = 100;
inline constexpr int kWindowsSortOrder = 50;
// The desktop's simulated ad banner: over the app's own screens, as the
// device's banner view is.
inline constexpr int kBannerSortOrder = 300;

void RegisterTemplates();

// One function per template file.
void RegisterSplashTemplates();
void RegisterShellTemplates();
void RegisterMenuTemplates();
void RegisterGdprTemplates();
void RegisterRewardedTemplates();
void RegisterGameTemplates();

}  // namespace app
