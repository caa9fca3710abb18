/*
 * Shows stored settings as switches, writes the user's changes back to AppData, and runs the
 * support, sharing, tutorial and development actions. Init marks the window open and starts
 * DeferredInit, which a frame later fills the switches and subscribes the handlers; BeforeClosed
 * drops those subscriptions. ShowStored raises a flag while it sets a switch, and the switch
 * handlers ignore changes under that flag. Coroutines that wait for the cloud or a hook keep a
 * handle to the window and check it after the wait, since the window may be gone by then.
 */
#include "shell/settings_window.h"

#include <algorithm>
#include <utility>

#include "core/app_data.h"
#include "core/crash_reporter.h"
#include "core/date_time.h"
#include "core/ddebug.h"
#include "core/exception_handler.h"
#include "core/game_config.h"
#include "engine/application.h"
#include "engine/scheduler.h"
#include "engine/templates.h"
#include "engine/time.h"
#include "menu/models_scroll.h"
#include "platform/audio_manager.h"
#include "platform/dialog_tool_wrapper.h"
#include "platform/event_manager.h"
#include "platform/nuvelo_ab_test.h"
#include "platform/nuvelo_zendesk.h"
#include "platform/wrapper_plugins.h"
#include "shell/about_window.h"
#include "shell/main_manager.h"
#include "shell/scene_tools.h"
#include "shell/windows_manager.h"
#include "works/cloud_manager.h"

namespace shell {

using core::AppData;
using core::DDebug;

// With these defaults clearing completes at once without effect, the bonus list is empty, so both
// bonus tools stop with a warning, and copying a link logs a warning.
SettingsHooks::SettingsHooks()
    : isInternetAvailable(
          [] { return engine::Application::internetReachability() != engine::NetworkReachability::NotReachable; }),
      clearAllAndLoadNew([]() -> engine::Task<void> { co_return; }),
      bonusImageKeys([]() -> engine::Task<std::vector<std::string>> { co_return std::vector<std::string>{}; }),
      setClipboard([](const std::string&) { DDebug::LogWarning("SettingsWindow: no clipboard"); }) {}

namespace {

const core::GameConfig* Config() { return core::GameConfig::Instance(); }

// The separator goes before each item but the first: "a" and "b" with "&id=" give "a&id=b". An
// empty list gives an empty string.
std::string Join(const std::vector<std::string>& items, const std::string& separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += separator;
    out += items[i];
  }
  return out;
}

// UI input stays locked while it lives; it comes back however the holder ends.
struct InputLock {
  // Locks are not counted: with two alive, the first to end gives input back. While a scene load
  // runs, the destructor's call changes nothing and the load's end unlocks.
  InputLock() { SceneTools::DisableEventSystem(); }
  ~InputLock() { SceneTools::EnableEventSystem(); }
  InputLock(const InputLock&) = delete;
  InputLock& operator=(const InputLock&) = delete;
};

}  // namespace

// ---- creation and opening ----

void SettingsWindow::Awake() {
  const auto* config = Config();
  // Developer rows exist in development builds with the debug flag only.
  if (core::IsReleaseBuild() || !config || !config->SimpleDebug) return;
  PrepareDebugButtonInfos();
  if (!m_settingsButtonInfos.empty()) PrepareDebugButtons();
}

void SettingsWindow::OnEnable() { StartTask(UpdateSettingsNextFrame()); }

engine::Task<void> SettingsWindow::UpdateSettingsNextFrame() {
  co_await engine::NextFrame();
  OnUpdatedSettings();
}

void SettingsWindow::Init() {
  BaseWindow::Init();
  platform::EventManager::SettingOpened();
  m_cloudSettings = works::CloudManager::OnUpdatedSettings().Subscribe([this] { OnUpdatedSettings(); });
  m_open = true;
  // The number identifies this opening. If the window opens as 1, closes and opens as 2 within one
  // frame, the task holding 1 sees 2 and leaves, so the listeners are not added twice.
  StartTask(DeferredInit(++m_opening));
}

engine::Task<void> SettingsWindow::DeferredInit(unsigned opening) {
  co_await engine::NextFrame();
  // Closed (or opened again) meanwhile: that opening's listeners are not added.
  if (!m_open || opening != m_opening) co_return;
  ShowStored(m_backupMyWorksToggle, AppData::GooglePlayGamesAvailable());
  ShowStored(m_showCompletedToggle, AppData::HideCompleted());
  ShowStored(m_vibroColorToggle, AppData::VibroColorEnabled());
  ShowStored(m_vibroErrorToggle, AppData::VibroErrorEnabled());
  ShowStored(m_vibroFinishColorToggle, AppData::VibroEndColorEnabled());
  // Added after the switches were filled. Later refreshes happen with these listeners in place and
  // depend on m_showingStored to keep them quiet.
  Listen(m_backupMyWorksToggle, &SettingsWindow::OnBackupChanged);
  Listen(m_showCompletedToggle, &SettingsWindow::OnShowCompleted);
  Listen(m_vibroColorToggle, &SettingsWindow::OnVibroColor);
  Listen(m_vibroErrorToggle, &SettingsWindow::OnVibroError);
  Listen(m_vibroFinishColorToggle, &SettingsWindow::OnVibroFinishColor);
  if (auto* close = m_closeButton.get()) m_openListeners += close->onClick.Subscribe([this] { Close(); });
  if (auto* about = m_aboutButton.get())
    m_openListeners += about->onClick.Subscribe([this] { OnClickAboutButtonHandler(); });
  ShowNewsGroup();
}

// A switch that is missing or has no change event is skipped, so a template may leave one out. The
// subscription captures `this`, so it must be cleared before the window goes; ReleaseListeners
// does that.
void SettingsWindow::Listen(const engine::Handle<SwitchToggle>& toggle, void (SettingsWindow::*handler)(bool)) {
  auto* knob = toggle.get();
  auto* changed = knob ? knob->OnValueChanged() : nullptr;
  if (!changed) return;
  m_openListeners += changed->Subscribe([this, handler](bool value) { (this->*handler)(value); });
}

void SettingsWindow::ShowStored(const engine::Handle<SwitchToggle>& toggle, bool value) {
  auto* knob = toggle.get();
  if (!knob) return;
  // The previous flag is restored instead of being cleared, so a nested call leaves the outer
  // guard up. The guard covers change events raised during OnToggle, and the catch restores it
  // when that call throws.
  const bool was = std::exchange(m_showingStored, true);
  try {
    knob->OnToggle(value);
  } catch (...) {
    m_showingStored = was;
    throw;
  }
  m_showingStored = was;
}

void SettingsWindow::OnUpdatedSettings() {
  ShowStored(m_backupMyWorksToggle, AppData::GooglePlayGamesAvailable());
  ShowStored(m_showCompletedToggle, AppData::HideCompleted());
  ShowStored(m_vibroColorToggle, AppData::VibroColorEnabled());
  ShowStored(m_vibroErrorToggle, AppData::VibroErrorEnabled());
  ShowStored(m_vibroFinishColorToggle, AppData::VibroEndColorEnabled());
}

// ---- closing ----

void SettingsWindow::BeforeClosed() {
  works::CloudManager::UpdateCloudSettigns();
  ReleaseListeners();
  BaseWindow::BeforeClosed();
}

void SettingsWindow::ReleaseListeners() {
  // This also stops a DeferredInit still waiting for its frame, which would otherwise subscribe
  // handlers for a closed window.
  m_open = false;
  m_openListeners.Clear();
  m_cloudSettings.Reset();
  // Forgets a press begun before closing, so a late pointer up does nothing.
  m_supportPressing = false;
  m_timeSupportPointerDown = -1;
}

// ---- the switches ----

void SettingsWindow::StampChange() {
  AppData::LastUpdatedSettings(core::DateTime::UtcNow());
  platform::AudioManager::PlayClick();
}

void SettingsWindow::OnShowCompleted(bool value) {
  // Without this return, merely showing the stored value would write it back, move the change time
  // and play the click. The other switch handlers start with the same test.
  if (m_showingStored) return;
  AppData::HideCompleted(value);
  StampChange();
  platform::EventManager::SettingsCompletedPicsChanged(value);
}

void SettingsWindow::OnVibroColor(bool value) {
  if (m_showingStored) return;
  AppData::VibroColorEnabled(value);
  StampChange();
}

void SettingsWindow::OnVibroError(bool value) {
  if (m_showingStored) return;
  AppData::VibroErrorEnabled(value);
  StampChange();
}

void SettingsWindow::OnVibroFinishColor(bool value) {
  if (m_showingStored) return;
  AppData::VibroEndColorEnabled(value);
  StampChange();
}

void SettingsWindow::OnBackupChanged(bool value) {
  if (m_showingStored) return;
  StartTask(OnBackup(value));
}

engine::Task<void> SettingsWindow::OnBackup(bool value) {
  auto self = engine::Ref(this);
  if (!m_backupMyWorksToggle) co_return;
  DDebug::Log(std::string("Backup Togle value: ") + (value ? "True" : "False"));
  // The switch's current state is what gets stored; `value` serves the log line and nothing else.
  AppData::GooglePlayGamesAvailable(m_backupMyWorksToggle->IsOn());
  platform::AudioManager::PlayClick();
  if (AppData::GooglePlayGamesAvailable()) {
    co_await works::CloudManager::UpdateCloud(true, true);
    if (!engine::Alive(self)) co_return;
  }
  // The setting is read again here, so this branch covers both a switch turned off by the user and
  // a setting found off after the cloud update.
  if (m_backupMyWorksToggle && !AppData::GooglePlayGamesAvailable()) {
    DDebug::Log("Enter in SingOut in More Settings");
    works::CloudManager::SignOut();
    // Goes through ShowStored so that turning the switch off does not start another OnBackup.
    ShowStored(m_backupMyWorksToggle, false);
  }
}

// ---- the rows ----

void SettingsWindow::OnClickAboutButtonHandler() {
  platform::EventManager::SettingsAction("about");
  if (auto* windows = WindowsManager::Instance()) windows->OpenWindow<AboutWindow>();
}

void SettingsWindow::Help_HowToPlay() {
  const auto* config = Config();
  // With this config flag the row runs the development content reset in place of the tutorial.
  if (config && config->ClearCashInMore) {
    StartTask(ContentReset());
    return;
  }
  platform::EventManager::SettingsAction("tutorial");
  SceneTools::LoadScene(BuildScene::Tutorial, true, true);
}

void SettingsWindow::UISupportPointerDown() {
  m_timeSupportPointerDown = engine::Time::timeAsDouble();
  m_supportPressing = true;
}

void SettingsWindow::UISupportPointerExit() {
  m_supportPressing = false;
  m_timeSupportPointerDown = -1;
}

void SettingsWindow::UISupportPointerUp() {
  // Pointer exit clears the flag, so sliding off the control cancels the press, and an up without
  // a down is ignored.
  if (!m_supportPressing) return;
  const double held = engine::Time::timeAsDouble() - m_timeSupportPointerDown;
  const auto* config = Config();
  // The comparison is strict: a hold of exactly the two constants' sum still opens the support
  // desk, as does a long hold when logging to a file is off.
  if (held > kSupportLogSeconds + kSupportLogTolerance && config && config->IsLogInFile)
    Tools::ExceptionHandler::Instance()->SendLogToEmail();
  else
    ShowSupportDesk();
  UISupportPointerExit();
}

void SettingsWindow::ShowSupportDesk() {
  if (!core::CallHook(&SettingsHooks::isInternetAvailable)) {
    platform::DialogToolWrapper::ShowCustomDialog(LocalizeKeys::ads_video_not_loaded, LocalizeKeys::ok);
    return;
  }
  platform::EventManager::SettingsAction("support");
  NV::NuveloModule::NuveloZendesk::ShowConversation(NV::NuveloModule::NuveloZendesk::NuveloZendeskTheme::teal);
}

void SettingsWindow::Help_ShareApp() {
  platform::EventManager::SettingsAction("shareApp");
  platform::WrapperPlugins::ShareApp(std::string(kShareText) + " " + kStoreLink);
}

// ---- development tools ----

void SettingsWindow::ClearCash() {
  const auto* config = Config();
  if (config && config->ClearCashInMore) StartTask(ContentReset());
}

engine::Task<void> SettingsWindow::ContentReset() {
  auto self = engine::Ref(this);
  // Flipped here and flipped back at the end, so a switch that was on goes off and then on again.
  // m_showingStored is not raised, so a change event from either flip is handled like the user's
  // own change.
  if (auto* completed = m_showCompletedToggle.get()) completed->OnToggle(!completed->IsOn());
  {
    // The inner block ends the lock before the switch is flipped back.
    InputLock lock;
    engine::Task<void> clear = core::CallHook(&SettingsHooks::clearAllAndLoadNew);
    co_await clear;
    if (!engine::Alive(self)) co_return;
    // Handles are collected before the loop because each update waits, and a grid may be destroyed
    // meanwhile; raw pointers from the search could then dangle.
    std::vector<engine::Handle<menu::ModelsScroll>> grids;
    for (auto* grid : engine::FindObjectsOfType<menu::ModelsScroll>(true)) grids.push_back(engine::Ref(grid));
    for (const auto& handle : grids) {
      auto* grid = handle.get();
      if (!grid) continue;
      co_await grid->UpdateModelsUI("", true, false, true);
      if (!engine::Alive(self)) co_return;
    }
    co_await engine::Seconds(0.5);
    if (!engine::Alive(self)) co_return;
  }
  if (auto* completed = m_showCompletedToggle.get()) completed->OnToggle(!completed->IsOn());
}

void SettingsWindow::UIChangeAbNewsGroup() {
  platform::NuveloAbTest::IncrementAbTest(kNewsTest);
  ShowNewsGroup();
}

void SettingsWindow::ShowNewsGroup() {
  auto* label = m_abNewsGroupText.get();
  if (!label) return;
  const auto group = platform::NuveloAbTest::GetABTest(kNewsTest);
  // A test without a group shows as empty text.
  label->SetText(group ? *group : std::string());
}

void SettingsWindow::UIGetTestBonusImages() { StartTask(GetTestBonusImages()); }

void SettingsWindow::UITestFabricCrash() { core::CrashReporter::RecordException("Test crash"); }

std::vector<std::string> SettingsWindow::DrawBonusKeys(std::vector<std::string> keys, bool shuffle) {
  // The upper bound is exclusive, as the index drawn in the shuffle below also requires, so the
  // count is 1 to 5.
  const int count = m_random->Next(1, 6);
  // A Fisher-Yates shuffle from the back: slot i - 1 swaps with a random slot from 0 to i - 1.
  // With three keys, slot 2 swaps with one of 0 to 2, then slot 1 with 0 or 1. Lists of no or one
  // key skip the loop.
  if (shuffle)
    for (std::size_t i = keys.size(); i > 1; --i)
      std::swap(keys[i - 1], keys[static_cast<std::size_t>(m_random->Next(0, static_cast<int>(i)))]);
  // Cuts and never pads, since a growing resize would add empty keys. With a count of 3, eight
  // keys become the first three, while two keys stay two.
  if (keys.size() > static_cast<std::size_t>(count)) keys.resize(static_cast<std::size_t>(count));
  return keys;
}

engine::Task<void> SettingsWindow::GetTestBonusImages() {
  auto self = engine::Ref(this);
  std::vector<std::string> keys = co_await core::CallHook(&SettingsHooks::bonusImageKeys);
  if (!engine::Alive(self)) co_return;
  auto ids = DrawBonusKeys(std::move(keys), true);
  if (ids.empty()) {
    DDebug::LogWarning("SettingsWindow: the catalogue has no bonus pictures");
    co_return;
  }
  // Inserted after the empty check, so the banner alone makes no link. With keys a and b the link
  // is kBonusLink, the banner, then "&id=a&id=b".
  ids.insert(ids.begin(), kBonusBanner);
  auto* controller = MainManager::Instance();
  const std::string url = kBonusLink + Join(ids, "&id=");
  // Delivers the link inside the app by method name to the main manager's object, without going
  // through the device. A missing manager and a message nobody takes end in the same warning.
  if (!controller || !controller->gameObject()->SendMessage(kDeepLinkMethod, url))
    DDebug::LogWarning("SettingsWindow: no deep-link receiver for " + url);
}

engine::Task<void> SettingsWindow::GetBonusLink() {
  auto self = engine::Ref(this);
  std::vector<std::string> keys = co_await core::CallHook(&SettingsHooks::bonusImageKeys);
  if (!engine::Alive(self)) co_return;
  // Without the shuffle the link holds the first one to five keys in the order the hook gave them,
  // and no banner is added.
  const auto ids = DrawBonusKeys(std::move(keys), false);
  if (ids.empty()) {
    DDebug::LogWarning("SettingsWindow: the catalogue has no bonus pictures");
    co_return;
  }
  core::CallHook(&SettingsHooks::setClipboard, kBonusLink + Join(ids, "&id="));
  platform::DialogToolWrapper::ShowCustomDialog(std::string("Link copied to clipboard"), std::string("Ok"));
}

void SettingsWindow::PrepareDebugButtonInfos() {
  m_settingsButtonInfos.push_back({"Test crash", true, [](SettingsButton*) { platform::WrapperPlugins::SimulateCrash(); }});
  m_settingsButtonInfos.push_back({"Test Anr", true, [](SettingsButton*) { platform::WrapperPlugins::SimulateAnr(); }});
  m_settingsButtonInfos.push_back({"Get Bonus Link", true, [this](SettingsButton*) { StartTask(GetBonusLink()); }});
  m_settingsButtonInfos.push_back({"Enable Locals 10 sec", true, [](SettingsButton* row) {
                                     auto* config = core::GameConfig::Instance();
                                     if (!config) return;
                                     // The label names what the next click will do: once the
                                     // setting is switched on it reads "Disable", and after
                                     // another click "Enable".
                                     config->ForceNotificationSend = !config->ForceNotificationSend;
                                     if (auto* label = row ? row->TextUI() : nullptr)
                                       label->SetText(config->ForceNotificationSend ? "Disable Local Notification 10sec"
                                                                                    : "Enable Local Notification 10sec");
                                   }});
}

void SettingsWindow::PrepareDebugButtons() {
  auto* container = m_transformContainer.get();
  if (!container) {
    DDebug::LogError("SettingsWindow: no container for the developer rows");
    return;
  }
  for (const auto& info : m_settingsButtonInfos) {
    if (!info.IsEnabled) continue;
    auto row = engine::Instantiate(m_settingsButtonTemplate, container);
    auto* button = row ? row->GetComponent<SettingsButton>() : nullptr;
    // A template without the component costs only its own row; the loop goes on with the next one.
    if (!button) {
      DDebug::LogError("SettingsWindow: the developer row template " + m_settingsButtonTemplate + " has no row");
      continue;
    }
    if (auto* label = button->TextUI()) label->SetText(info.Text);
    // The action is copied into the handler, so a row does not depend on m_settingsButtonInfos
    // staying unchanged.
    button->OnClicked.Add([action = info.Action](SettingsButton* clicked) {
      if (action) action(clicked);
    });
    // Activated after the label and the click handler are in place, so the row does not appear
    // half set up.
    row->SetActive(true);
    m_settingsButtons.push_back(engine::Ref(button));
    // A separator follows each finished row, the last one included; if its template yields
    // nothing, the row stands without one and no error is logged.
    if (auto separator = engine::Instantiate(m_separatorTemplate, container)) separator->SetActive(true);
  }
}

}  // namespace shell
