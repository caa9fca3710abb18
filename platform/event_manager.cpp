/*
 * Queues analytics events until GdprManager::Accepted is true, then passes them to the run's sink,
 * and derives some events itself from play time, completed pictures and app pauses. SendEvent
 * either calls Fire directly or appends to PendingEvents, which a single SendWhenAccepted task
 * drains; Fire turns the token into its name and calls the sink from Analytics. The queue, the
 * sink and the screen state live in engine::World, so the static calls work without a hub.
 * ScreenStatistics is a separate path: it maps the active scene and the remembered menu pages to a
 * ScreenId and hands changes to NuveloUtils.
 */
#include "platform/event_manager.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <deque>
#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "colouring/game_manager.h"
#include "core/app_data.h"
#include "core/ddebug.h"
#include "core/game_config.h"
#include "core/world_value.h"
#include "engine/scene_manager.h"
#include "engine/scheduler.h"
#include "engine/slots.h"
#include "engine/task.h"
#include "engine/time.h"
#include "platform/gdpr_manager.h"
#include "platform/maker_wrapper.h"
#include "platform/nuvelo_utils.h"
#include "shell/build_scene.h"
#include "shell/main_manager.h"

namespace platform {

namespace {

// Indexed by the token's numeric value, so the order must match EventToken exactly; a swapped pair
// would send each event under the other's name.
constexpr std::string_view kTokenNames[] = {
    "app_start",
    "session_start_custom",
    "start_session_1",
    "start_session_2",
    "start_session_3",
    "start_session_5",
    "start_session_10",
    "session_2ndDay",
    "session_nearest2Days",
    "local_push_opened",
    "app_inBackground",
    "Spent30mins",
    "Spent60mins",
    "picture_completed_1st",
    "picture_completed_2nd",
    "picture_completed_3rd",
    "picture_completed_5th",
    "picture_completed_10th",
    "Every5pic",
    "Every10pic",
    "picture_completed",
    "moreTab_action",
    "moreTab_completedPics_on",
    "moreTab_completedPics_off",
    "picture_opened",
    "first_picture_opened",
    "picture_first_click",
    "picture_deleted",
    "first_library_displayed",
    "first_gamescreen_action",
    "gamescreen_booster_hint_tapped",
    "gamescreen_booster_hint_add",
    "share_art",
    "local_push_received",
    "push_opened",
    "tab_news_opened",
    "news_shown",
    "news_opened",
    "push_permission_displayed",
    "push_permission_action",
};
// Checks the count, not the order. It measures up to push_permission_action, so a token added
// after that one without a name would pass the check and be sent as unknown_event.
static_assert(std::size(kTokenNames) == static_cast<std::size_t>(EventToken::push_permission_action) + 1);

// Events waiting for consent, in call order, and whether the wait runs.
struct PendingEvents {
  struct Event {
    EventToken token;
    std::optional<EventArgs> args;
  };
  std::deque<Event> events;
  bool waiting = false;
};

struct AnalyticsSlot {
  std::shared_ptr<IAnalyticsSystem> sink;
};

std::string PairsText(const EventArgs& args) {
  std::string out;
  for (const auto& [key, value] : args) {
    if (!out.empty()) out += ';';
    out += key + "=" + value;
  }
  return out;
}

void Fire(EventToken token, const std::optional<EventArgs>& args) {
  const std::string id(EventTokenName(token));
  if (args && !args->empty())
    core::DDebug::LogFormat("SendEvent {0} with args {1}", id, PairsText(*args));
  else
    core::DDebug::LogFormat("SendEvent {0}", id);
  // A throwing sink costs one event: the error is logged and the loop in SendWhenAccepted goes on
  // with the next.
  try {
    // Absent arguments reach the sink as null, an empty set as a pointer to an empty set. The
    // pointer holds only for this call, so a sink that keeps the data must copy it.
    EventManager::Analytics().FireEvent(id, args ? &*args : nullptr);
  } catch (const std::exception& e) {
    EventManager* hub = EventManager::Instance();
    core::DDebug::LogError("SendEvent " + id + " failed: " + e.what(), hub ? hub->gameObject() : nullptr);
  }
}

// Holds every waiting event until consent, then sends them 1 s later in
// order. Owned by no component: the gate holds with or without a hub.
engine::Task<void> SendWhenAccepted() {
  co_await engine::Until([] { return static_cast<bool>(GdprManager::Accepted); });
  // Events sent during this second still join the queue, because SendEvent fires directly only
  // when the queue is empty.
  co_await engine::Seconds(1.0f);
  auto& pending = engine::World().Get<PendingEvents>();
  while (!pending.events.empty()) {
    // Taken off the queue before Fire, so a SendEvent made from inside the sink does not find the
    // event being sent; whatever it queues is picked up by the loop's next test.
    PendingEvents::Event e = std::move(pending.events.front());
    pending.events.pop_front();
    Fire(e.token, e.args);
  }
  pending.waiting = false;
}

std::string Decimal(long long v) { return std::to_string(v); }

}  // namespace

std::string_view EventTokenName(EventToken token) {
  const auto i = static_cast<std::size_t>(token);
  // A value outside the table, including a negative one, which becomes a huge size_t, yields
  // unknown_event instead of reading past the end.
  return i < std::size(kTokenNames) ? kTokenNames[i] : std::string_view("unknown_event");
}

std::string_view ScreenName(ScreenId screen) {
  switch (screen) {
    case ScreenId::library_new: return "library_new";
    case ScreenId::library_popular: return "library_popular";
    case ScreenId::library_bonus: return "library_bonus";
    case ScreenId::daily: return "daily";
    case ScreenId::my_puzzles: return "my_puzzles";
    case ScreenId::my_puzzles_in_progress: return "my_puzzles_in_progress";
    case ScreenId::news: return "news";
    case ScreenId::tutorial: return "tutorial";
    case ScreenId::game: return "game";
    case ScreenId::premium_picture: return "premium_picture";
    case ScreenId::game_win: return "game_win";
    case ScreenId::none: return "none";
    case ScreenId::bonus_image_get: return "bonus_image_get";
    case ScreenId::bonus_image_already_given: return "bonus_image_already_given";
    case ScreenId::loading: return "loading";
    case ScreenId::about: return "about";
    case ScreenId::more: return "more";
  }
  return "none";
}

// ---- sinks ----

std::optional<std::string> NuveloAnalytics::DictionaryToJson(const EventArgs* args) {
  // Null and empty sets both give no JSON at all, not "{}".
  if (!args || args->empty()) return std::nullopt;
  std::string out = "{";
  for (const auto& [key, value] : *args) {
    if (out.size() > 1) out += ',';
    // The replace handler swaps invalid UTF-8 for U+FFFD; the library's default would throw, and
    // Fire would then lose the whole event. Values are written as JSON strings too, so a count of
    // 12 goes out as "12".
    out += nlohmann::json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out += ':';
    out += nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  return out + "}";
}

void NuveloAnalytics::FireEvent(const std::string& eventId, const EventArgs* args) {
  MakerWrapper::LogEvent(eventId, DictionaryToJson(args));
}

void EventManager::EditorAnalytics::FireEvent(const std::string& eventId, const EventArgs* args) {
  if (!args) {
    core::DDebug::Log(eventId);
    return;
  }
  core::DDebug::Log(eventId + ": " + NuveloAnalytics::DictionaryToJson(args).value_or(""));
}

IAnalyticsSystem& EventManager::Analytics() {
  auto& slot = engine::World().Get<AnalyticsSlot>();
  if (!slot.sink) {
    const core::GameConfig* config = core::GameConfig::Instance();
    // TestEvents is read only when the sink is made; changing it later has no effect until
    // SetAnalytics(nullptr) empties the slot. With no config the SDK sink is used.
    if (config && config->TestEvents)
      slot.sink = std::make_shared<EditorAnalytics>();
    else
      slot.sink = std::make_shared<NuveloAnalytics>();
  }
  return *slot.sink;
}

void EventManager::SetAnalytics(std::shared_ptr<IAnalyticsSystem> sink) {
  engine::World().Get<AnalyticsSlot>().sink = std::move(sink);
}

// ---- the hub ----

EventManager* EventManager::Instance() { return core::WorldInstance<EventManager>().get(); }

EventManager::~EventManager() {
  // Compares with this, so a duplicate being destroyed does not clear the slot of the real hub.
  if (core::WorldInstance<EventManager>() == this) core::WorldInstance<EventManager>().reset();
}

void EventManager::SendEvent(EventToken token, std::optional<EventArgs> args) {
  auto& pending = engine::World().Get<PendingEvents>();
  // The empty-queue test keeps the order: after consent, a new event must not overtake those still
  // waiting out the extra second.
  if (GdprManager::Accepted && pending.events.empty()) {
    Fire(token, args);
    return;
  }
  pending.events.push_back({token, std::move(args)});
  if (pending.waiting) return;
  pending.waiting = true;
  engine::Forget(SendWhenAccepted());
}

void EventManager::Awake() {
  if (Instance()) {
    // Start and Update test this flag, so a duplicate that still receives them before it is gone
    // neither subscribes nor counts play time twice.
    m_isDuplicate = true;
    engine::Destroy(this);
    return;
  }
  core::WorldInstance<EventManager>() = engine::Ref(this);
  engine::DontDestroyOnLoad(gameObject());
  m_subscriptions += colouring::GameManager::OnColoringComplete().Subscribe(
      [this](const works::WorkDataPtr& work) { OnColoringComplete(work); });
}

void EventManager::Start() {
  if (m_isDuplicate) return;
  if (auto* controller = shell::MainManager::Instance())
    m_subscriptions += controller->OnAppPaused.Subscribe([](bool paused) {
      if (paused) SendEvent(EventToken::app_inBackground);
    });
}

void EventManager::OnDestroy() {
  m_subscriptions.Clear();
  if (core::WorldInstance<EventManager>() == this) core::WorldInstance<EventManager>().reset();
}

void EventManager::Update() {
  if (m_isDuplicate) return;
  m_secondsInGameBeforeMinute += engine::Time::deltaTime();
  if (m_secondsInGameBeforeMinute <= 60.0f) return;
  // The remainder past 60 s is dropped, and one long frame of 200 s counts as a single minute.
  m_secondsInGameBeforeMinute = 0;
  const int minutes = core::AppData::MinutesInGame() + 1;
  core::AppData::MinutesInGame(minutes);
  // At minute 30 only Spent30mins goes out; at minute 60 both do, since 60 divides by 30 as well.
  if (minutes % 30 == 0) SendEvent(EventToken::Spent30mins);
  if (minutes % 60 == 0) SendEvent(EventToken::Spent60mins);
}

void EventManager::OnColoringComplete(const works::WorkDataPtr& work) {
  // Counted before the null check, so a completion without a work still advances the counter and
  // sends its milestones; only picture_completed is left out.
  const int n = core::AppData::PictureCompletedCount() + 1;
  core::AppData::PictureCompletedCount(n);
  switch (n) {
    case 1: SendEvent(EventToken::picture_completed_1st); break;
    case 2: SendEvent(EventToken::picture_completed_2nd); break;
    case 3: SendEvent(EventToken::picture_completed_3rd); break;
    case 5: SendEvent(EventToken::picture_completed_5th); break;
    case 10: SendEvent(EventToken::picture_completed_10th); break;
    default: break;
  }
  // These add to the switch above: the 10th picture sends picture_completed_10th, Every5pic and
  // Every10pic, then picture_completed.
  if (n % 5 == 0) SendEvent(EventToken::Every5pic);
  if (n % 10 == 0) SendEvent(EventToken::Every10pic);
  if (!work) {
    core::DDebug::LogError("picture_completed without a work");
    return;
  }
  // Without ImageInfo the category stays "none" and the date empty; both keys are sent regardless.
  std::string category = "none", date;
  if (work->ImageInfo) {
    const auto& categories = work->ImageInfo->GetCategories();
    if (!categories.empty()) {
      category.clear();
      for (const std::string& c : categories) {
        if (!category.empty()) category += ", ";
        category += c;
      }
    }
    const core::DateTime d = work->ImageInfo->GetRealDate();
    char text[16];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", d.Day(), d.Month(), d.Year());
    date = text;
  }
  const int seconds = work->m_timeToWork;
  // The nearest number of 15 s steps, not seconds: under the default rounding mode 100 s gives
  // 6.67 and so 7, while 7 s gives 0.
  const auto fifteens = static_cast<long long>(std::nearbyint(static_cast<float>(seconds) / 15.0f));
  EventArgs args;
  args.Add("picture_id", work->ImageID);
  args.Add("source", colouring::GameManager::OpenedFrom());
  args.Add("type", "free");
  args.Add("pieces", Decimal(work->m_totalCount));
  args.Add("sequence", Decimal(work->MaxSymbolCount));
  args.Add("time_1s", Decimal(seconds));
  args.Add("time_15s", Decimal(fifteens));
  args.Add("category", category);
  args.Add("date", date);
  SendEvent(EventToken::picture_completed, std::move(args));
}

// ---- settings ----

void EventManager::SettingOpened() { MakerWrapper::LogSettingsEvent("app_settings_click"); }

void EventManager::SettingsCompletedPicsChanged(bool isOn) {
  SendEvent(isOn ? EventToken::moreTab_completedPics_on : EventToken::moreTab_completedPics_off);
}

void EventManager::SettingsAction(const std::string& action) {
  SendEvent(EventToken::moreTab_action, EventArgs{{"action", action}});
  if (action == "about") MakerWrapper::LogSettingsEvent("app_settings_about_click");
}

void EventManager::NotificationPermissionDisplay() { SendEvent(EventToken::push_permission_displayed); }

void EventManager::NotificationPermissionAction(bool isAccepted) {
  SendEvent(EventToken::push_permission_action, EventArgs{{"action", isAccepted ? "accept" : "cancel"}});
}

// ---- screen statistics ----

namespace {

// The pages are remembered even while another scene is active; Report reads them only in the Menu
// scene.
struct ScreenState {
  int page = 0;
  int libraryPage = 0;
  int worksPage = 0;
  ScreenId current = ScreenId::none;
};

ScreenState& Screens() { return engine::World().Get<ScreenState>(); }

std::optional<shell::BuildScene> ActiveScene() {
  auto* scenes = engine::SceneManager::Current();
  if (!scenes) return std::nullopt;
  return shell::SceneFromName(scenes->GetActiveScene().name);
}

}  // namespace

void EventManager::ScreenStatistics::SetActivePage(int p) {
  Screens().page = p;
  Report();
}
void EventManager::ScreenStatistics::SetActiveLibraryPage(int p) {
  Screens().libraryPage = p;
  Report();
}
void EventManager::ScreenStatistics::SetActiveWorksPage(int p) {
  Screens().worksPage = p;
  Report();
}

void EventManager::ScreenStatistics::OnUpdateActiveScene() {
  if (ActiveScene() == shell::BuildScene::Game) {
    const auto* game = colouring::GameManager::Instance();
    // In these cases the current screen is left as it is; Report would switch it to game.
    if (!game || game->IsLoadedCompleted()) return;
  }
  Report();
}

void EventManager::ScreenStatistics::Report() {
  const auto scene = ActiveScene();
  if (scene == shell::BuildScene::Tutorial) return SetActiveScreen(Screen::tutorial);
  if (scene == shell::BuildScene::Game) return SetActiveScreen(Screen::game);
  if (scene != shell::BuildScene::Menu) return;
  const ScreenState& s = Screens();
  switch (s.page) {
    case 0:
      // A library page other than 0, 1 or 2 reports nothing, so the previous screen stays current.
      if (s.libraryPage == 0) SetActiveScreen(Screen::library_new);
      if (s.libraryPage == 1) SetActiveScreen(Screen::library_popular);
      if (s.libraryPage == 2) SetActiveScreen(Screen::library_bonus);
      return;
    case 1: return SetActiveScreen(Screen::daily);
    case 2: return SetActiveScreen(s.worksPage == 0 ? Screen::my_puzzles : Screen::my_puzzles_in_progress);
    case 3: return SetActiveScreen(Screen::news);
    default: return;
  }
}

void EventManager::ScreenStatistics::SetActiveScreen(Screen screen) {
  ScreenState& s = Screens();
  // Report runs on every page change, so this test keeps repeats from the SDK. It also swallows
  // none at the start, since that is the initial value.
  if (screen == s.current) return;
  s.current = screen;
  const std::string name(ScreenName(screen));
  core::DDebug::Log("<color=cc0000>SetActiveScreen " + name + "</color>");
  NuveloUtils::SetCurrentScreen(name);
}

EventManager::ScreenStatistics::Screen EventManager::ScreenStatistics::Current() { return Screens().current; }

}  // namespace platform
