// zelvo: the game.

#include <memory>

#include "app/scenes/scenes.h"
#include "app/templates/templates.h"
#include "catalogue/server_connector.h"
#include "core/app_paths_config.h"
#include "core/device_tools.h"
#include "engine/app.h"
#include "engine/render/graphics.h"
#include "engine/templates.h"
#include "engine/window.h"

int main(int argc, char** argv) {
  int exitCode = 0;
  auto options = engine::ParseCommandLine(argc, argv, exitCode);
  if (!options) return exitCode;

  engine::App app(*options);
  if (const auto url = options->Extra("content-url"); url && !url->empty()) {
    core::AppPathsConfig::SetHost(*url);
    catalogue::ServerConnector::SetMainHost(*url);
  }
  std::unique_ptr<engine::Window> window;  // destroyed before the app
  // --tablet / --phone: the device the desktop plays, and its window size.
  const auto device = core::DeviceTools::DeviceFromOptions(*options);
  core::DeviceTools::SetDesktopDevice(device);
  if (!options->headless) {
    engine::Window::Options windowOptions;
    if (device) {
      windowOptions.width = device->width;
      windowOptions.height = device->height;
    }
    window = engine::Window::Open(app, windowOptions);
    if (!window) return 1;
    window->SetAutoPresent(false);  // the graphics present
  }
  engine::Graphics graphics(app);  // destroyed before the window
  if (window) graphics.AttachWindow(window->sdlWindow(), window->renderer());
  app::RegisterTemplates();
  app::RegisterScenes();
  // The launch screen opens "Initializing" itself.
  engine::Instantiate(app::kSplashScreenTemplate);
  const int code = app.Run();
  if (!options->screenshot.empty() && !graphics.WriteScreenPNG(options->screenshot)) return code ? code : 1;
  return code;
}
