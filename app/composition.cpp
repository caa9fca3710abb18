#include "app/composition.h"

#include <filesystem>
#include <system_error>

#include "app/catalogue_localization.h"
#include "app/scenes/scenes.h"
#include "app/templates/app_templates.h"
#include "catalogue/data_manager.h"
#include "catalogue/catalogue_hooks.h"
#include "catalogue/server_connector.h"
#include "core/app_data.h"
#include "core/app_paths_config.h"
#include "core/device_tools.h"
#include "core/fps_manager.h"
#include "core/game_config.h"
#include "core/core_hooks.h"
#include "core/screen_tools.h"
#include "engine/app.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/render/graphics.h"
#include "engine/slots.h"
#include "engine/templates.h"
#include "engine/window.h"
#include "native/class_names.h"
#include "native/desktop_host.h"
#include "native/host.h"
#include "platform/event_manager.h"
#include "platform/gdpr_manager.h"
#include "platform/shell_platform.h"
#include "shell/shell_hooks.h"
#include "shell/localization_manager.h"
#include "shell/main_manager.h"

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
  // The device side: display density, vibration and the crash log.
  hooks.screenDensity = [] { return native::GetHost()->CallStatic<float>(native::classes::kScreen, "getScreenDensity"); };
  hooks.vibrationAvailable = [] {
    return native::GetHost()->CallStatic<bool>(native::classes::kVibro, "IsVibroAvailable");
  };
  hooks.recordException = [](const std::string& message) {
    native::GetHost()->CallStatic(native::classes::kCrashReporter, "RecordException", message);
  };
  // The desktop defaults stay for what is not built yet or not on this
  // machine: the wall clock is the machine's; the ads facade has no banner
  // or video (bannerHeight, isVideoShowing); a desktop has no system bars
  // (homeBarSize, statusBarSize).
}

void FillShellHooks(shell::ShellHooks& hooks) {
  // The window goes to the background through the device side; the status
  // bar, banner and sound keep the desktop defaults until their modules
  // exist (the analytics screens: FillAnalyticsHooks).
  platform::InstallShellHooks(hooks);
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

void FillCatalogueHooks(catalogue::CatalogueHooks& hooks) {
  // The saved works and the cloud copy are not built yet: no picture has a
  // saved work, none is open, and there is nothing to delete or to copy.
  (void)hooks;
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
  native::InstallHost(std::make_shared<native::DesktopHost>(native::DesktopOptions::For(app)));

  FillCoreHooks(core::CoreHooks::Get());
  FillShellHooks(shell::ShellHooks::Get());
  FillAnalyticsHooks(shell::ShellHooks::Get());
  FillCatalogueHooks(catalogue::CatalogueHooks::Get());

  core::AppData::Init();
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
  core::FpsManager::Init(controller.OnUpdate);
  ComposeAnalytics(controller);
}

}  // namespace app
