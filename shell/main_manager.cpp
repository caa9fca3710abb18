/*
 * Runs the app's controller: it sets up shared services when created, passes each frame on to
 * listeners, counts play time, and handles bonus changes and the cross-promotion. Awake publishes
 * the instance and loads the settings, Update adds up play time before raising the frame events,
 * and OnDestroy stores the remaining time and ends the subscriptions. The play-time methods share
 * two counters, the running total and the total at the last write.
 */
#include "shell/main_manager.h"

#include <cmath>
#include <string>

#include "colouring/game_manager.h"
#include "core/app_data.h"
#include "core/ddebug.h"
#include "core/exception_handler.h"
#include "core/fps_manager.h"
#include "core/game_config.h"
#include "core/system_extends.h"
#include "core/world_value.h"
#include "engine/application.h"
#include "engine/input/input.h"
#include "engine/scene_manager.h"
#include "engine/time.h"
#include "platform/event_manager.h"
#include "platform/nuvelo_utils.h"
#include "platform/screenshot_saver.h"
#include "platform/status_bar_wrapper.h"
#include "shell/scene_tools.h"
#include "shell/windows_manager.h"
#include "works/saved_works_list.h"

namespace shell {

using core::AppData;
using core::DDebug;
using core::SystemExtends;

namespace {
// The play time is written to the settings at most this often (seconds of play).
constexpr float kPlayTimeStoreSeconds = 30.0f;
}  // namespace

engine::Handle<MainManager>& MainManager::InstanceSlot() { return core::WorldInstance<MainManager>(); }

MainManager* MainManager::Instance() { return InstanceSlot().get(); }

MainManager::~MainManager() {
  // The slot is cleared only while it still points here, so the end of an old controller does not
  // remove a newer one.
  if (InstanceSlot() == this) InstanceSlot().reset();
}

void MainManager::Awake() {
  InstanceSlot() = engine::Ref(this);
  m_startTime = core::DateTime::Now();
  if (m_gameConfig) m_gameConfig->Init();
  platform::StatusBarWrapper::BarStyle(platform::StatusBarStyle::Light, false);
  engine::DontDestroyOnLoad(gameObject());
  if (auto* tools = m_sceneTools.get()) tools->Init();
  m_savedWorksList = std::make_shared<works::SavedWorksList>();
  core::FpsManager::Init(OnUpdate);
  AppData::Init();
  AppData::AllSessionsId(AppData::AllSessionsId() + 1);
  m_secondsInGame = static_cast<float>(AppData::SecondsInGame());
  // Both counters start equal, so the first write comes after 30 new seconds, not at once.
  m_storedSecondsInGame = m_secondsInGame;
  if (const auto* config = core::GameConfig::Instance(); config && config->IsLogInFile)
    Tools::ExceptionHandler::Instance()->Initialize();
  // The callback captures this; keeping it in m_subscriptions lets OnDestroy cut it off.
  m_subscriptions += engine::Application::OnLowMemory().Subscribe([this] { StartTask(OnLowMemory()); });
}

void MainManager::Start() {
  if (m_runStartUp) StartTask(StartUp());
}

void MainManager::Update() {
  TrackPlayTime();
  SystemExtends::SafeInvoke(OnUpdate);
  if (engine::Input::touchCount() > 0) SystemExtends::SafeInvoke(OnInteraction);
}

void MainManager::OnDestroy() {
  StorePlayTime();
  m_subscriptions.Clear();
  platform::ScreenshotSaver::DeInit();
  if (InstanceSlot() == this) InstanceSlot().reset();
}

bool MainManager::Gone() const { return IsDestroyed(); }

// ---- play time ----

void MainManager::TrackPlayTime() {
  m_secondsInGame += engine::Time::deltaTime();
  if (m_secondsInGame - m_storedSecondsInGame >= kPlayTimeStoreSeconds) StorePlayTime();
  // The threshold of 9768 seconds is 2 h 42 min 48 s. The flag is set once, and only if that total
  // is reached within seven days of the first launch.
  if (m_secondsInGame >= kWeekSecondsThreshold && !AppData::WeekSecondsTracked()) {
    const auto weekEnd = AppData::FirstLaunch().AddDays(7.0);
    if (core::DateTime::UtcNow().ticks <= weekEnd.ticks) AppData::WeekSecondsTracked(true);
  }
}

// The counter is kept across runs, so the first week's threshold counts
// the play time of every run, not only the current one.
void MainManager::StorePlayTime() {
  // Only whole seconds are stored: 130.4 is written as 130, and the next run starts from 130.
  const int whole = static_cast<int>(std::floor(m_secondsInGame));
  if (whole == AppData::SecondsInGame()) return;
  AppData::SecondsInGame(whole);
  m_storedSecondsInGame = m_secondsInGame;
}

// ---- bonuses and the cross-promotion ----

void MainManager::ChangeBonus(BonusTypes bonusType, int change) {
  const int old = AppData::BonusHintCount();
  AppData::BonusHintCount(old + change);
  // The setting is changed before listeners run. With 3 hints and a change of 2 they get 3 and 5;
  // only gains are sent as an analytics event.
  SystemExtends::SafeInvoke(OnBonusChanged, bonusType, old, old + change);
  if (change > 0)
    platform::EventManager::SendEvent(platform::EventToken::gamescreen_booster_hint_add,
                                      platform::EventArgs{{"amount", std::to_string(change)}});
}

void MainManager::TryToShowCrossPromo(bool ignoreSessionChange) {
  if (SceneTools::ActiveScene != BuildScene::Menu || m_loadingLevel) return;
  // A missing windows manager counts as no window being open.
  if (auto* windows = windowsManager.get(); windows && windows->IsHasOpened()) return;
  const int session = AppData::AllSessionsId();
  if (m_prevSession == session && !ignoreSessionChange) return;
  platform::NuveloUtils::ShowCrossPromotion();
  DDebug::Log("Show cross promo" + std::to_string(session));
}

}  // namespace shell
