#pragma once
// The device side played on this machine: one module per device-side class
// (native/desktop_modules.h), found by class name.
//
//   native::InstallHost(std::make_shared<native::DesktopHost>(native::DesktopOptions::For(app)));

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "native/class_names.h"
#include "native/host.h"

namespace engine {
class App;
}

namespace native {

class Module;
class DialogModule;
class CrashReporterModule;
class SavedGamesModule;
class NotificationsModule;
class SupportDeskModule;
class BadgeModule;

struct DesktopOptions {
  std::filesystem::path dataDir;  // outbox/, crash.log and device.json go here
  bool headless = false;          // dialogs take scripted answers
  std::string urlOpener = "xdg-open";  // run with the URL as its one argument
  std::string answerObject = std::string(kPluginsObject);  // takes the share and permission answers
  std::function<void(const std::string&)> clipboard;  // shared texts; null: the system's
  // The saved-games account; empty: "cloud" in the data folder.
  std::filesystem::path cloudDir;
  // When reminders are due: now; null: the system's clock.
  std::function<std::chrono::system_clock::time_point()> wallClock;
  std::int32_t apiLevel = 34;              // android.os.Build$VERSION.SDK_INT
  std::string badgeObject = "NuveloBadge";  // takes the badge's taps

  // The App's data folder and headless flag; the cloud folder from
  // --cloud-dir, else the first line of "cloud-folder.txt" in the data
  // folder (relative to it), else "cloud" there.
  static DesktopOptions For(engine::App& app);
};

class DesktopHost : public Host {
 public:
  // With every desktop module.
  explicit DesktopHost(DesktopOptions options);
  ~DesktopHost() override;

  // Adds a module; for a class already served, it is asked after the others.
  void Add(std::shared_ptr<Module> module);

  DialogModule& Dialogs() { return *m_dialogs; }
  CrashReporterModule& CrashReporter() { return *m_crashReporter; }
  SavedGamesModule& SavedGames() { return *m_savedGames; }
  NotificationsModule& Notifications() { return *m_notifications; }
  SupportDeskModule& SupportDesk() { return *m_supportDesk; }
  BadgeModule& Badge() { return *m_badge; }
  const DesktopOptions& Options() const { return m_options; }

 protected:
  Value Invoke(const Call& call, std::optional<ValueType> result) override;

 private:
  DesktopOptions m_options;
  std::shared_ptr<DialogModule> m_dialogs;
  std::shared_ptr<CrashReporterModule> m_crashReporter;
  std::shared_ptr<SavedGamesModule> m_savedGames;
  std::shared_ptr<NotificationsModule> m_notifications;
  std::shared_ptr<SupportDeskModule> m_supportDesk;
  std::shared_ptr<BadgeModule> m_badge;
  std::mutex m_mutex;
  std::vector<std::shared_ptr<Module>> m_modules;
};

}  // namespace native
