/*
 * Cycles through the supported locales, opening, photographing and closing a window in each.
 * TestAllWindows awaits one window class after another, because the runs share one screen and one
 * current locale. The component at the end starts that sequence and publishes the total. The
 * localization is changed for the duration of a run and initialized afresh at its end.
 */
#include "debug/windows_testing_tool.h"

#include <system_error>
#include <utility>

#include "core/ddebug.h"
#include "engine/app.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/render/screen.h"
#include "engine/scheduler.h"
#include "platform/collect_bonus_windows.h"
#include "platform/premium_model_window.h"
#include "shell/about_window.h"
#include "shell/loading_window.h"
#include "shell/localization_manager.h"
#include "shell/settings_window.h"

namespace debug::Tools {

std::filesystem::path WindowsTestingTool::FolderOf(std::string_view uiTypeName) {
  engine::App* app = engine::App::Current();
  // Without an app the path is relative to the working directory.
  const std::filesystem::path data = app ? app->Application().persistentDataPath() : std::filesystem::path();
  return data / kFolder / std::string(uiTypeName);
}

bool WindowsTestingTool::MakeScreenShot(const std::string& uiTypeName, const std::string& appendix) {
  (void)appendix;
  const std::filesystem::path folder = FolderOf(uiTypeName);
  // A folder that already exists is no error, so repeated runs pass here.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    core::DDebug::LogError("WindowsTestingTool: cannot make " + folder.string() + ": " + ec.message());
    return false;
  }
  auto* localization = shell::LocalizationManager::Instance();
  // The file is named after the locale in force at the time of the capture, so the locale must be
  // switched before this call.
  const std::string locale = localization ? localization->CurrentLocale() : shell::LocalizationManager::DefaultLocale;
  const std::filesystem::path file = folder / (locale + ".png");
  if (!engine::ScreenCapture::CaptureScreenshot(file)) return false;
  core::DDebug::Log("Saved ui screenshot at " + file.string());
  return true;
}

engine::Task<int> WindowsTestingTool::TestWindow(std::string uiTypeName, std::function<shell::BaseWindow*()> open,
                                                 std::function<engine::Task<void>(shell::BaseWindow*)> asyncCallback,
                                                 std::string appendix) {
  int taken = 0;
  auto localization = shell::LocalizationManager::SharedInstance();
  for (const std::string& locale : shell::LocalizationManager::SupportedLocales()) {
    // Switched before the window opens, so that the window is built under the new locale.
    localization->DebugInit(locale);
    // Held as a handle because the window may be destroyed during the waits below; each later use
    // checks it again.
    engine::Handle<shell::BaseWindow> window = engine::Ref(open ? open() : nullptr);
    if (!engine::Alive(window)) {
      core::DDebug::LogError("WindowsTestingTool: no " + uiTypeName + " window to photograph");
      // Leaves the loop but not the function, so the language is still restored and the
      // photographs taken so far are returned.
      break;
    }
    co_await engine::Frames(kSettleFrames);
    if (asyncCallback && engine::Alive(window)) {
      // The task is kept in a local, so it lives in this coroutine's frame until the await has
      // finished.
      auto prepared = asyncCallback(window.get());
      co_await prepared;
    }
    // A failed capture is only left out of the count; the remaining locales still get their turn.
    if (MakeScreenShot(uiTypeName, appendix)) ++taken;
    co_await engine::Frames(kAfterFrames);
    if (auto* windows = shell::WindowsManager::Instance(); windows && engine::Alive(window))
      windows->CloseWindow(window.get(), true);
    // Gives the closing a frame before the next locale is set.
    co_await engine::NextFrame();
  }
  // The device's language again; done once its table is in (a table still
  // loading would set its locale over the next run's).
  localization->Init();
  // The condition holds its own copy of `localization`, as it is called again over later frames.
  auto initialized = [localization] { return localization->Initialized(); };
  co_await engine::Until(initialized);
  co_return taken;
}

engine::Task<int> WindowsTestingTool::TestAllWindows() {
  int taken = 0;
  // Every window class that has a template.
  std::function<engine::Task<int>()> windows[] = {
      [] { return TestWindow<shell::SettingsWindow>(); },
      [] { return TestWindow<shell::AboutWindow>(); },
      [] { return TestWindow<shell::LoadingProgressWindow>(); },
      [] { return TestWindow<platform::PremiumModelWindow>(); },
      [] { return TestWindow<platform::PremiumModelWindowBonus>(); },
      [] { return TestWindow<platform::PremiumModelWindowBonusX3>(); },
      [] { return TestWindow<platform::CollectBonusWindows>(); },
  };
  for (auto& test : windows) {
    // A run is started only after the previous one was awaited to its end, including its language
    // reset.
    auto run = test();
    const int n = co_await run;
    taken += n;
  }
  co_return taken;
}

void WindowScreenshots::Start() { StartTask(Run()); }

engine::Task<void> WindowScreenshots::Run() {
  auto all = WindowsTestingTool::TestAllWindows();
  // Stored before the done flag, so whoever sees Done() also sees the final count.
  m_taken = co_await all;
  m_done = true;
  engine::Log::Info("Window screenshots: " + std::to_string(m_taken) + " taken");
}

}  // namespace debug::Tools
