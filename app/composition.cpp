#include "app/composition.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <system_error>

#include "app/catalogue_localization.h"
#include "app/scenes/scenes.h"
#include "app/templates/app_templates.h"
#include "catalogue/data_manager.h"
#include "catalogue/catalogue_hooks.h"
#include "catalogue/images_info.h"
#include "catalogue/internet_connection.h"
#include "catalogue/server_connector.h"
#include "colouring/asset_image.h"
#include "core/app_data.h"
#include "core/app_paths_config.h"
#include "core/device_tools.h"
#include "core/fps_manager.h"
#include "core/game_config.h"
#include "core/core_hooks.h"
#include "core/exception_handler.h"
#include "core/screen_tools.h"
#include "engine/app.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/package/asset_package.h"
#include "engine/task.h"
#include "engine/render/graphics.h"
#include "engine/scheduler.h"
#include "engine/slots.h"
#include "engine/templates.h"
#include "engine/window.h"
#include "native/desktop_host.h"
#include "native/desktop_modules.h"
#include "native/host.h"
#include "platform/ads_modules.h"
#include "platform/audio_manager.h"
#include "platform/crash_reporter.h"
#include "platform/event_manager.h"
#include "platform/gdpr_manager.h"
#include "platform/local_notification_wrapper.h"
#include "platform/nuvelo_badge.h"
#include "platform/nuvelo_zendesk.h"
#include "platform/screenshot_saver.h"
#include "platform/shell_platform.h"
#include "platform/wrapper_plugins.h"
#include "shell/shell_hooks.h"
#include "shell/localization_manager.h"
#include "shell/main_manager.h"
#include "shell/settings_window.h"
#include "shell/windows_manager.h"
#include "works/cloud_manager.h"
#include "works/saved_works_list.h"

namespace app {
namespace {

// From the start to the first banner.
constexpr double kFirstBannerSeconds = 5.3;

// The configuration of this run; registered as GameConfig::Instance().
struct RunConfig {
  core::GameConfig config;
};

void FillCoreHooks(core::CoreHooks& hooks) {
  // Waits on busy files end once the app controller has gone.
  hooks.appControllerExists = [] { return shell::MainManager::Instance() != nullptr; };
  hooks.currentLocale = [] { return shell::LocalizationManager::Instance()->CurrentLocale(); };
  // The device side: display density and vibration. Recorded exceptions go
  // to platform::CrashReporter (installed with the device side).
  hooks.screenDensity = [] { return platform::WrapperPlugins::Density(); };
  hooks.vibrationAvailable = [] { return platform::WrapperPlugins::IsVibroAvailable(); };
  // The ads facade: the banner's room and whether a video covers the app.
  hooks.bannerHeight = [] {
    auto* controller = shell::MainManager::Instance();
    auto* ads = controller ? controller->AdsProvider() : nullptr;
    return ads ? ads->BannerHeight() : 0.0f;
  };
  hooks.isVideoShowing = [] {
    auto* controller = shell::MainManager::Instance();
    auto* ads = controller ? controller->AdsProvider() : nullptr;
    return ads && ads->IsVideo();
  };
  // The desktop defaults stay for what is not built yet or not on this
  // machine: the wall clock is the machine's; a desktop has no system bars
  // (homeBarSize, statusBarSize).
}

// The log file's mail: the device's ids, composer and last crash, and the
// player's language. The connection type keeps the default (the engine's
// reachability) until the support desk's wrapper has it.
void FillLogFileHooks(core::LogFileHooks& hooks) {
  hooks.userId = [] { return platform::WrapperPlugins::GetUniqueID(); };
  hooks.currentLanguage = [] {
    const auto* localization = shell::LocalizationManager::Instance();
    return localization ? localization->CurrentLanguage() : std::string();
  };
  hooks.lastCrash = []() -> std::optional<core::LogFileHooks::CrashReport> {
    if (!platform::CrashReporter::HasLastCrash()) return std::nullopt;
    return core::LogFileHooks::CrashReport{platform::CrashReporter::GetLastCrashTime(),
                                           platform::CrashReporter::GetLastCrashReport()};
  };
  hooks.sendEmail = [](const std::string& subject, const std::string& body, const std::string& recipient,
                       const std::string& attachment) {
    platform::WrapperPlugins::SendEmail(subject, body, recipient, attachment);
  };
}

void FillShellHooks(shell::ShellHooks& hooks) {
  // The window manager shows and hides the banner as the app's own choice
  // (kept hidden across a resume). The analytics screens:
  // FillAnalyticsHooks. (The exit question, moving to the background, the
  // status bar and the sounds are the platform classes the shell calls.)
  hooks.setBannerActive = [](bool show) {
    auto* controller = shell::MainManager::Instance();
    auto* ads = controller ? controller->AdsProvider() : nullptr;
    if (!ads) return;
    if (show)
      ads->ShowBanner(true);
    else
      ads->HideBanner(true);
  };
}

// The first banner, a while after start, unless a window is open or the
// app chose to keep it hidden.
engine::Task<void> ShowFirstBanner(engine::Handle<platform::AdsProvider> ads) {
  co_await engine::SecondsRealtime(kFirstBannerSeconds);
  auto* facade = ads.get();
  auto* windows = shell::WindowsManager::Instance();
  if (facade && !facade->IsBannerHidden() && !(windows && windows->IsHasOpened())) facade->ShowBanner(false);
}

// The frame rate drops while an interstitial covers the app and comes back
// a second after it closed.
engine::Task<void> RestoreFrameRate() {
  co_await engine::SecondsRealtime(1.0);
  core::FpsManager::SetHigh(static_cast<int>(core::FpsManager::TIMEOUT));
}

// The platform objects that live for the whole run and take the device
// side's answers, and the reminder screenshots' store.
void StartPlatform() {
  platform::WrapperPlugins::Create();
  if (!platform::AudioManager::instance()) {
    auto audio = engine::GameObject::Create("AudioManager");
    engine::DontDestroyOnLoad(audio.get());
    audio->AddComponent<platform::AudioManager>();
  }
  engine::Forget(platform::ScreenshotSaver::Init());
}

// The analytics screen tracker behind the windows' and the window manager's reports.
void FillAnalyticsHooks(shell::ShellHooks& hooks) {
  hooks.setActiveScreen = [](platform::ScreenId screen) {
    platform::EventManager::ScreenStatistics::SetActiveScreen(screen);
  };
  hooks.updateActiveScene = [] { platform::EventManager::ScreenStatistics::OnUpdateActiveScene(); };
}

// The analytics hub on the controller's object and the consent layer, which
// records consent at once on this platform.
void ComposeAnalytics(shell::MainManager& controller) {
  controller.gameObject()->AddComponent<platform::EventManager>();
  auto consent = engine::Instantiate(kGdprManagerTemplate);
  auto* gdpr = consent ? consent->GetComponent<platform::GdprManager>() : nullptr;
  if (!gdpr) {
    engine::Log::Error("zelvo: no consent manager; analytics stays held");
    return;
  }
  engine::DontDestroyOnLoad(consent.get());
  gdpr->Initialize();
}

// The support desk, the badge over the game scene, the reminders and the
// report of this opening, once the controller exists.
void ComposeRunServices() {
  NV::NuveloModule::NuveloZendesk::Init();
  NV::NuveloModule::NuveloBadge::SoftInit();
  auto object = engine::GameObject::Create("LocalNotificationWrapper");
  engine::DontDestroyOnLoad(object.get());
  auto* reminders = object->AddComponent<platform::LocalNotificationWrapper>();
  try {
    reminders->Init();  // when the controller's scene is awake
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("zelvo: the reminders did not start: ") + e.what());
  }
  // The desktop opens from its icon; an announcement of the same opening
  // within the report's wait joins it.
  platform::EventManager::StartAplication(platform::EventManager::OpenType::Icon);
}

void FillCatalogueHooks(catalogue::CatalogueHooks& hooks) {
  // The saved works come from the app controller's index, looked up at each
  // call (it is made and read during start-up). While it is not read yet
  // every picture counts as saved, so nothing is deleted unseen. The cloud
  // copy is not built yet: nothing to copy; no picture is open.
  hooks.IsHaveSaves = [](const std::string& imageKey) {
    const auto index = works::SavedWorksList::Instance();
    if (!index || !index->Saves) return true;
    return index->IsHaveSaves(imageKey, true);
  };
  hooks.DeleteSaves = [](const std::string& imageKey) {
    if (const auto index = works::SavedWorksList::Instance()) index->DeleteSaves({imageKey});
  };
  hooks.DeleteAllSaves = [] {
    if (const auto index = works::SavedWorksList::Instance()) index->DeleteAll();
  };
}

// The settings window's reach into the catalogue (the network check, the
// development content reset, the bonus pictures of the developer tools) and
// the clipboard.
void FillSettingsHooks(shell::SettingsHooks& hooks) {
  hooks.isInternetAvailable = [] { return catalogue::InternetConnection::IsAvailable(); };
  hooks.clearAllAndLoadNew = []() -> engine::Task<void> {
    auto* data = catalogue::DataManager::Instance();
    if (!data) co_return;
    co_await data->ClearAllAndLoadNew();
  };
  hooks.bonusImageKeys = []() -> engine::Task<std::vector<std::string>> {
    std::vector<std::string> keys;
    auto* data = catalogue::DataManager::Instance();
    if (!data) co_return keys;
    catalogue::ImagesInfoPtr images = co_await data->GetImages(false);
    if (images)
      for (const auto& info : images->Images())
        if (info && info->IsBonus) keys.push_back(info->Key);
    co_return keys;
  };
  hooks.setClipboard = [](const std::string& text) { native::ShareModule::SystemClipboard(text); };
}

// A run cannot go on without its data folder (the App logged why it could
// not be made) or its assets folder.
bool FoldersUsable(engine::App& app) {
  std::error_code ec;
  if (!std::filesystem::is_directory(app.Application().persistentDataPath(), ec)) return false;
  const auto& assets = app.Application().streamingAssetsPath();
  if (!std::filesystem::is_directory(assets, ec)) {
    engine::Log::Error("zelvo: no assets folder at " + assets.string() + " (choose one with --assets-dir)");
    return false;
  }
  return true;
}

}  // namespace

Game::Game(engine::App& app) {
  const engine::AppOptions& options = app.Options();
  if (!FoldersUsable(app)) return;

  // The configuration first: logging reads it.
  core::GameConfig& config = engine::World().Get<RunConfig>().config;
  config = core::DefaultGameConfig();
  config.Init();

  // The device side, before anything calls it.
  native::DesktopOptions deviceOptions = native::DesktopOptions::For(app);
  // Reminders fall due on the game's wall clock (CoreHooks::utcNowTicks).
  deviceOptions.wallClock = [] {
    const auto sinceEpoch = core::DateTime::UtcNow().ticks - core::DateTime::UnixEpochTicks;
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::microseconds(sinceEpoch / 10)));
  };
  native::InstallHost(std::make_shared<native::DesktopHost>(std::move(deviceOptions)));
  platform::CrashReporter::Install();

  FillCoreHooks(core::CoreHooks::Get());
  FillLogFileHooks(core::LogFileHooks::Get());
  FillShellHooks(shell::ShellHooks::Get());
  FillAnalyticsHooks(shell::ShellHooks::Get());
  FillCatalogueHooks(catalogue::CatalogueHooks::Get());
  FillSettingsHooks(shell::SettingsHooks::Get());
  // Every package build gets the picture's AssetImage.
  engine::AssetPackage::SetBinder(&colouring::AssetImage::Bind);

  core::AppData::Init();
  StartPlatform();
  if (config.IsLogInFile) Tools::ExceptionHandler::Instance()->Initialize();
  if (const auto url = options.Extra("content-url"); url && !url->empty()) {
    core::AppPathsConfig::SetHost(*url);
    catalogue::ServerConnector::SetMainHost(*url);
  }

  // --tablet / --phone: the device the desktop plays, and its window or
  // headless frame size.
  const auto device = core::DeviceTools::DeviceFromOptions(options);
  core::DeviceTools::SetDesktopDevice(device);
  engine::GraphicsOptions graphicsOptions;
  if (device) {
    graphicsOptions.screenWidth = device->width;
    graphicsOptions.screenHeight = device->height;
  }
  if (!options.headless) {
    engine::Window::Options windowOptions;
    windowOptions.requireDisplay = true;
    if (device) {
      windowOptions.width = device->width;
      windowOptions.height = device->height;
    }
    m_window = engine::Window::Open(app, windowOptions);  // logs why it could not
    if (!m_window) return;
    m_window->SetAutoPresent(false);  // the graphics present
  }
  m_graphics = std::make_unique<engine::Graphics>(app, graphicsOptions);
  if (m_window) m_graphics->AttachWindow(m_window->sdlWindow(), m_window->renderer());
  core::ScreenTools::Init();

  shell::LocalizationManager::SharedInstance()->SetDataSource(&engine::World().Get<CatalogueLocalization>());

  RegisterTemplates();
  RegisterScenes();
  // The launch screen opens "Initializing" itself.
  engine::Instantiate(kSplashScreenTemplate);
  m_started = true;
}

Game::~Game() = default;

bool Game::WriteScreenshot(const std::filesystem::path& file) const {
  return m_graphics && m_graphics->WriteScreenImage(file);
}

void ComposeController(shell::MainManager& controller) {
  auto* data = controller.gameObject()->AddComponent<catalogue::DataManager>();
  data->SetServer(std::make_shared<catalogue::ServerConnector>());
  // Each new session may run the periodic clean-up of picture files.
  controller.OnNewSession.Add([data = engine::Ref(data)] {
    if (auto* d = data.get()) d->ClearUnnessaryImageAssets();
  });
  // The cloud backup; its saved-games transport comes from
  // CloudManager::WrapperFactory, and without one it stays signed out.
  controller.gameObject()->AddComponent<works::CloudManager>();
  core::FpsManager::Init(controller.OnUpdate);
  ComposeAnalytics(controller);
  ComposeRunServices();
}

void ComposeAds(shell::MainManager& controller) {
  auto* ads = controller.AdsProvider();
  if (!ads) {
    engine::Log::Error("zelvo: no ads facade; ads stay off");
    return;
  }
  // A phone runs the module ChooseAdsModule picks; the desktop has no ad
  // SDK, so its ads are the simulated module's, with its delays and keys.
  const auto kind = platform::AdsModuleKind::Mock;
  platform::InitNuveAds(*ads, kind);
  ads->InterstitialWillShow.Add([] { core::FpsManager::SetLow(); });
  ads->InterstitialClosed.Add([] { engine::Forget(RestoreFrameRate()); });
  ads->StartTask(ShowFirstBanner(engine::Ref(ads)));
}

}  // namespace app
