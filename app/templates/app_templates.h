#pragma once
// The app's templates: what an editor would have built, as functions that
// build object trees, registered by name.

namespace app {

inline constexpr const char* kSplashScreenTemplate = "SplashScreen";
// The splash canvas the app controller puts up while the menu loads.
inline constexpr const char* kSplashCanvasTemplate = "SplashCanvas";
inline constexpr const char* kSceneToolsTemplate = "SceneTools";
inline constexpr const char* kWindowsManagerTemplate = "WindowsManager";
inline constexpr const char* kMenuPhoneTemplate = "MenuPhone";
inline constexpr const char* kMenuTabletTemplate = "MenuTablet";
inline constexpr const char* kGdprManagerTemplate = "GdprManager";
// The game scene's colour palette.
inline constexpr const char* kSymbolsPanelPhoneTemplate = "SymbolsPanelPhone";
inline constexpr const char* kSymbolsPanelTabletTemplate = "SymbolsPanelTablet";
inline constexpr const char* kAlertToastTemplate = "TilvaneAlert";
// The colouring scene's controller with its screen.
inline constexpr const char* kGamePhoneTemplate = "GamePhone";
inline constexpr const char* kGameTabletTemplate = "GameTablet";
// The picture cell of the grids, the calendar and the suggestions; today's
// picture banner over the daily calendar.
inline constexpr const char* kModelCellTemplate = "ModelCell";
inline constexpr const char* kDailyBannerTemplate = "DailyBanner";
// The daily page's calendar (a stretched scroll view with today's banner
// at the top) and its month header.
inline constexpr const char* kDailyCalendarTemplate = "DailyCalendar";
inline constexpr const char* kDailyMonthHeaderTemplate = "DailyMonthHeader";
// The debug tools kept for the whole run: the log console, the device
// side's log receiver.
inline constexpr const char* kDebugConsoleTemplate = "DebugConsole";
inline constexpr const char* kAndroidLoggerTemplate = "AndroidLogger";
// The colouring scene's content bug report button (inactive; the game
// template sets its photographer and activates it).
inline constexpr const char* kSendJiraImageTemplate = "SendJiraImage";

// Sort orders of the screen canvases: the launch screen over the white
// overlay over the windows.
inline constexpr int kSplashSortOrder = 200;
inline constexpr int kOverlaySortOrder = 100;
// The app controller's splash canvas: under the overlay, over the windows.
inline constexpr int kSplashCanvasSortOrder = 90;
inline constexpr int kWindowsSortOrder = 50;
// The alert toast: over the windows, under the white overlay.
inline constexpr int kToastSortOrder = 60;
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
void RegisterPaletteTemplates();
void RegisterPictureTemplates();
void RegisterLoadingTemplates();
void RegisterSettingsTemplates();
void RegisterGameTemplates();
void RegisterCellTemplates();
void RegisterDailyTemplates();
void RegisterDebugTemplates();

}  // namespace app
