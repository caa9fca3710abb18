#include "app/composition.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "app/catalogue_localization.h"
#include "app/scenes/scenes.h"
#include "app/templates/app_templates.h"
#include "catalogue/data_manager.h"
#include "catalogue/internet_connection.h"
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
#include "engine/scene_manager.h"
#include "engine/scheduler.h"
#include "engine/slots.h"
#include "engine/templates.h"
#include "engine/window.h"
#include "native/desktop_host.h"
#include "native/desktop_modules.h"
#include "native/host.h"
#include "platform/ads_modules.h"
#include "platform/audio_manager.h"
#include "platform/collect_bonus_windows.h"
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
#include "shell/picture_hooks.h"
#include "shell/settings_window.h"
#include "shell/windows_manager.h"
#include "works/cloud_manager.h"
#include "works/google_play_wrapper.h"
#include "works/saved_works_list.h"

namespace app {
namespace {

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

// The content the app controller starts and refreshes: the data manager's.
void FillContentHooks(shell::ShellHooks& hooks) {
  hooks.initContent = [] {
    if (auto* data = catalogue::DataManager::Instance()) data->StartTask(data->Init());
  };
  hooks.contentInited = [] {
    auto* data = catalogue::DataManager::Instance();
    return !data || data->Inited();
  };
  hooks.updateVersions = []() -> engine::Task<void> {
    auto* data = catalogue::DataManager::Instance();
    if (!data) co_return;
    auto keep = engine::Ref(data);
    auto update = data->UpdateVersions(true);
    co_await update;
  };
  hooks.refreshContent = [] {
    auto* data = catalogue::DataManager::Instance();
    if (!data) return;
    engine::Forget(data->GetImages(true));
    engine::Forget(data->GetNews(true));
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

// The platform objects that live for the whole run and take the device
// side's answers.
void StartPlatform() {
  platform::WrapperPlugins::Create();
  if (!platform::AudioManager::instance()) {
    auto audio = engine::GameObject::Create("AudioManager");
    engine::DontDestroyOnLoad(audio.get());
    audio->AddComponent<platform::AudioManager>();
  }
}

// The run's ads facade, or null before the controller and its facade exist.
platform::AdsProvider* RunAds() {
  auto* controller = shell::MainManager::Instance();
  return controller ? controller->AdsProvider() : nullptr;
}

// The badge's tap: whether a rewarded video plays, and the video itself, are
// the ads facade's; one watched to its end opens the collect window, whose
// close pays the hints (the hooks' own addHints).
void FillBadgeHooks(NV::NuveloModule::BadgeHooks& hooks) {
  hooks.isRewardedReady = [](const std::string& placement) {
    auto* ads = RunAds();
    return ads && ads->IsRewardedReady(placement);
  };
  hooks.showRewardedVideo = [](const std::string& placement, std::function<void(bool)> done) {
    auto* ads = RunAds();
    if (!ads) {
      engine::Log::Error("zelvo: no ads facade; the badge's video does not play");
      if (done) done(false);
      return;
    }
    ads->ShowRewardedVideo(placement, std::move(done));
  };
  hooks.openCollectBonus = [](int count, std::function<void()> closed) {
    auto* windows = shell::WindowsManager::Instance();
    auto* collect = windows ? windows->OpenWindow<platform::CollectBonusWindows>() : nullptr;
    if (!collect) {
      // No window to show: the reward is paid at once, never lost.
      engine::Log::Error("zelvo: no collect window; the badge's reward is paid at once");
      if (closed) closed();
      return;
    }
    collect->Init([closed = std::move(closed)](int) {
      if (closed) closed();
    }, count);
  };
}

// The analytics screen tracker behind the windows' and the window manager's reports.
void FillAnalyticsHooks(shell::ShellHooks& hooks) {
  hooks.setActiveScreen = [](platform::ScreenId screen) {
    platform::EventManager::ScreenStatistics::SetActiveScreen(screen);
  };
  hooks.updateActiveScene = [] { platform::EventManager::ScreenStatistics::OnUpdateActiveScene(); };
}

// The analytics hub on the controller's object and the consent layer (the
// controller's start-up initialises it; it records consent at once on this
// platform).
void ComposeAnalytics(shell::MainManager& controller) {
  controller.gameObject()->AddComponent<platform::EventManager>();
  auto consent = engine::Instantiate(kGdprManagerTemplate);
  auto* gdpr = consent ? consent->GetComponent<platform::GdprManager>() : nullptr;
  if (!gdpr) {
    engine::Log::Error("zelvo: no consent manager; analytics stays held");
    return;
  }
  engine::DontDestroyOnLoad(consent.get());
}

// The badge over the game scene, the reminder scheduler (the controller's
// start-up initialises it, and the support desk) and the report of this
// opening, once the controller exists.
void ComposeRunServices() {
  NV::NuveloModule::NuveloBadge::SoftInit();
  auto object = engine::GameObject::Create("LocalNotificationWrapper");
  engine::DontDestroyOnLoad(object.get());
  object->AddComponent<platform::LocalNotificationWrapper>();
  // The desktop opens from its icon; an announcement of the same opening
  // within the report's wait joins it.
  platform::EventManager::StartAplication(platform::EventManager::OpenType::Icon);
}

// The cloud backup on the controller's object. Its transport is the
// saved-games wrapper over the device side's saved-games service, whose
// account is the folder of --cloud-dir or cloud-folder.txt; bonus pictures
// opened by the data manager go to the cloud container through it.
void ComposeCloud(shell::MainManager& controller) {
  works::CloudManager::WrapperFactory() = &works::GooglePlayWrapper::ForCloudManager;
  catalogue::CatalogueHooks::Get().OpenBonusWorks = [](std::vector<catalogue::BonusImageInfoPtr> opened) {
    return works::CloudManager::OpenBonusWorks(std::move(opened));
  };
  controller.gameObject()->AddComponent<works::CloudManager>();
}

void FillCatalogueHooks(catalogue::CatalogueHooks& hooks) {
  // The saved works come from the app controller's index, looked up at each
  // call (it is made and read during start-up). While it is not read yet
  // every picture counts as saved, so nothing is deleted unseen. No picture
  // is open. The cloud copy of opened bonus pictures: ComposeCloud.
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

// What the loading window and the delete dialog ask of the catalogue.
void FillPictureHooks(shell::PictureHooks& hooks) {
  hooks.internetAvailable = [] { return catalogue::InternetConnection::IsAvailable(); };
  hooks.clearImageProgress = [](const std::string& imageId, std::function<void()> done) {
    auto* data = catalogue::DataManager::Instance();
    if (!data) {
      engine::Log::Error("zelvo: no data manager; the progress of " + imageId + " stays");
      return;
    }
    data->StartTask(data->ClearImageProgress(imageId, std::move(done)));
  };
}

// The opening of pictures: the toast of the first scene, kept for the run.
// (The completion window over a reopened unfinished picture,
// MainManager::showPreviousWork, comes with that window.)
void ComposeOpening() {
  auto toast = engine::Instantiate(kAlertToastTemplate);
  if (!toast) {
    engine::Log::Error("zelvo: no alert toast; custom messages go to dialogs");
    return;
  }
  engine::DontDestroyOnLoad(toast.get());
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

// --test-scene NAME: a developer test scene, loaded once the app is up (its
// window manager and texts ready); an unknown name is logged.
engine::Task<void> LoadTestSceneWhenReady(std::string name) {
  const auto& names = TestSceneNames();
  if (core::IsReleaseBuild() || std::find(names.begin(), names.end(), name) == names.end()) {
    engine::Log::Error("zelvo: no test scene " + name);
    co_return;
  }
  co_await engine::Until([] {
    auto* controller = shell::MainManager::Instance();
    return controller && controller->IsInited();
  });
  engine::SceneManager::Get().LoadScene(name);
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
  // A test build files content bug reports with --content-bug-reports.
  if (options.Extra("content-bug-reports")) config.IsTestImagesWithJira = true;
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
  FillContentHooks(shell::ShellHooks::Get());
  FillAnalyticsHooks(shell::ShellHooks::Get());
  FillCatalogueHooks(catalogue::CatalogueHooks::Get());
  FillPictureHooks(shell::PictureHooks::Get());
  FillBadgeHooks(NV::NuveloModule::BadgeHooks::Get());
  FillSettingsHooks(shell::SettingsHooks::Get());
  // Every package build gets the picture's AssetImage.
  engine::AssetPackage::SetBinder(&colouring::AssetImage::Bind);

  StartPlatform();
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
  if (const auto scene = options.Extra("test-scene")) engine::Forget(LoadTestSceneWhenReady(*scene));
  m_started = true;
}

Game::~Game() = default;

bool Game::WriteScreenshot(const std::filesystem::path& file) const {
  return m_graphics && m_graphics->WriteScreenImage(file);
}

void ComposeController(shell::MainManager& controller) {
  // The configuration the controller initialises at its creation.
  controller.m_gameConfig = &engine::World().Get<RunConfig>().config;
  auto* data = controller.gameObject()->AddComponent<catalogue::DataManager>();
  data->SetServer(std::make_shared<catalogue::ServerConnector>());
  // Each new session may run the periodic clean-up of picture files.
  controller.OnNewSession.Add([data = engine::Ref(data)] {
    if (auto* d = data.get()) d->ClearUnnessaryImageAssets();
  });
  ComposeCloud(controller);
  // A phone runs the module the configuration and the platform pick; the
  // desktop has no ad SDK, so its ads are the simulated module's, with its
  // delays and keys.
  controller.m_adsModule = platform::AdsModuleKind::Mock;
  ComposeAnalytics(controller);
  ComposeRunServices();
  ComposeOpening();
}

}  // namespace app
