/*
 * Builds the full set of desktop modules from one set of options and routes calls to them. For
 * gathers the options from the App, the constructor registers the modules, and Invoke looks up
 * those of the call's class and lets them try in turn. The module list is guarded by m_mutex; the
 * modules themselves run outside it.
 */
#include "native/desktop_host.h"

#include "engine/app.h"
#include "engine/application.h"
#include "native/desktop_modules.h"
#include "native/saved_games.h"

#include <fstream>

namespace native {

DesktopOptions DesktopOptions::For(engine::App& app) {
  DesktopOptions options;
  options.dataDir = app.Application().persistentDataPath();
  options.headless = app.Options().headless;
  if (auto dir = app.Options().Extra("cloud-dir"); dir && !dir->empty()) {
    options.cloudDir = *dir;
  } else {
    std::ifstream named(options.dataDir / "cloud-folder.txt");
    std::string line;
    // An absolute path in the file replaces the data folder, as the path operator '/' does. With
    // no usable line cloudDir stays empty, and the constructor falls back to "cloud".
    if (named && std::getline(named, line) && !line.empty()) options.cloudDir = options.dataDir / line;
  }
  return options;
}

// The initialisers read m_options, since the parameter has been moved from; this relies on
// m_options being declared before the module members.
DesktopHost::DesktopHost(DesktopOptions options)
    : m_options(std::move(options)),
      m_dialogs(std::make_shared<DialogModule>(m_options.headless)),
      m_crashReporter(std::make_shared<CrashReporterModule>(m_options.dataDir / "crash.log")),
      m_savedGames(std::make_shared<SavedGamesModule>(
          m_options.cloudDir.empty() ? m_options.dataDir / "cloud" : m_options.cloudDir, m_options.dataDir)) {
  // One outbox serves shares and mails, so its mutex covers both writers; one DeviceFacts gives
  // the system and maker modules the same ids.
  auto outbox = std::make_shared<Outbox>(m_options.dataDir / "outbox");
  auto facts = std::make_shared<DeviceFacts>(m_options.dataDir);
  Add(std::make_shared<ShareModule>(outbox, m_options.answerObject, m_options.clipboard));
  Add(std::make_shared<EmailModule>(outbox));
  Add(std::make_shared<VibroModule>());
  Add(std::make_shared<PermissionsModule>(m_options.answerObject));
  Add(std::make_shared<ScreenModule>());
  Add(std::make_shared<SystemModule>(facts));
  Add(std::make_shared<SocialModule>(classes::kFacebook));
  Add(std::make_shared<SocialModule>(classes::kInstagram));
  Add(std::make_shared<MyToolsModule>());
  Add(std::make_shared<MakerWrapperModule>(facts, m_options.dataDir));
  Add(std::make_shared<ActivityModule>());
  Add(std::make_shared<BrowserModule>(m_options.urlOpener));
  Add(m_crashReporter);
  Add(m_dialogs);
  Add(m_savedGames);
  m_notifications = std::make_shared<NotificationsModule>(m_options.dataDir, m_options.wallClock);
  m_supportDesk = std::make_shared<SupportDeskModule>(m_options.dataDir);
  m_badge = std::make_shared<BadgeModule>(m_options.dataDir, m_options.badgeObject);
  Add(m_notifications);
  Add(std::make_shared<BuildVersionModule>(m_options.apiLevel));
  Add(m_supportDesk);
  Add(m_badge);
}

DesktopHost::~DesktopHost() = default;

void DesktopHost::Add(std::shared_ptr<Module> module) {
  if (!module) return;
  std::lock_guard lock(m_mutex);
  m_modules.push_back(std::move(module));
}

Value DesktopHost::Invoke(const Call& call, std::optional<ValueType>) {
  // The matches are copied under the lock and called after it, so a module may call Add or Invoke
  // on the host without a deadlock.
  std::vector<std::shared_ptr<Module>> serving;
  {
    std::lock_guard lock(m_mutex);
    for (const auto& m : m_modules)
      if (m->ClassName() == call.className) serving.push_back(m);
  }
  if (serving.empty()) throw CallError("unknown class " + call.className);
  // A module that returns no answer passes the call on; the first answer wins, in the order of
  // registration. A module added later can thus supply missing members but not replace ones
  // already answered.
  for (const auto& m : serving)
    if (auto answer = m->Invoke(call)) return std::move(*answer);
  // Indexed by the call's kind, so the texts must keep the order of CallKind's values, and a new
  // kind needs its own text here.
  static constexpr const char* kWhat[] = {"unknown method", "unknown activity method", "unknown field"};
  throw CallError(std::string(kWhat[static_cast<int>(call.kind)]) + " " + call.member);
}

}  // namespace native
