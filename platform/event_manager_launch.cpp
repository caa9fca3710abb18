// EventManager's report of the app's openings: launch, session, milestone
// and day events, the opened reminder and a support push's ticket.

#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/app_data.h"
#include "core/date_time.h"
#include "core/ddebug.h"
#include "core/player_prefs_wrapper.h"
#include "engine/scheduler.h"
#include "engine/slots.h"
#include "engine/task.h"
#include "platform/event_manager.h"
#include "platform/nuvelo_zendesk.h"
#include "platform/plain_identifier.h"
#include "platform/wrapper_plugins.h"

namespace platform {

namespace {

using core::PlayerPrefsWrapper;
using OpenType = EventManager::OpenType;

struct LaunchState {
  bool isFromBackground = false;  // the run's first opening has been reported
  bool waiting = false;           // an opening waits for its report
  OpenType openFrom = OpenType::Icon;
  std::optional<std::string> extraParams;
};

LaunchState& Launch() { return engine::World().Get<LaunchState>(); }

const char* ByName(OpenType type) {
  switch (type) {
    case OpenType::Push: return "push";
    case OpenType::LocalPush: return "local";
    case OpenType::Icon: break;
  }
  return "icon";
}

// Sends the event once ever, marked under "<id>_sended".
void SendOnce(EventToken token) {
  const std::string key = std::string(EventTokenName(token)) + "_sended";
  if (PlayerPrefsWrapper::GetBool(key, false)) return;
  EventManager::SendEvent(token);
  PlayerPrefsWrapper::SetBool(key, true);
}

// The entry of a JSON object as text (a number as its digits); none when
// the text is no object or has no such entry.
std::optional<std::string> Entry(const nlohmann::json& object, const char* name) {
  if (!object.is_object() || !object.contains(name)) return std::nullopt;
  const auto& v = object[name];
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer()) return v.dump();
  return std::nullopt;
}

void SendLaunchEvents(OpenType openFrom, bool isFromBackground, int sessions, const std::optional<std::string>& extra) {
  const std::string loadType = isFromBackground ? "altTab" : "new";
  const std::string by = ByName(openFrom);
  EventManager::SendEvent(EventToken::app_start, EventArgs{{"loadType", loadType}, {"by", by}});
  core::DDebug::Log("OnOpenWithUrl SendEvent");
  EventManager::SendEvent(EventToken::session_start_custom,
                          EventArgs{{"loadType", loadType},
                                    {"by", by},
                                    {"size", std::to_string(WrapperPlugins::GetAppSize())},
                                    {"count", std::to_string(sessions)}});
  switch (sessions) {
    case 1: SendOnce(EventToken::start_session_1); break;
    case 2: SendOnce(EventToken::start_session_2); break;
    case 3: SendOnce(EventToken::start_session_3); break;
    case 5: SendOnce(EventToken::start_session_5); break;
    case 10: SendOnce(EventToken::start_session_10); break;
    default: break;
  }
  // Whole UTC dates: the day after the first launch, and the two days after it.
  const core::DateTime today = core::DateTime::UtcNow().Date();
  const core::DateTime first = core::AppData::FirstLaunch().ToUniversalTime().Date();
  const int days = (today - first).Days();
  if (days == 1) SendOnce(EventToken::session_2ndDay);
  if (days == 1 || days == 2) SendOnce(EventToken::session_nearest2Days);

  if (openFrom != OpenType::LocalPush || !extra || extra->empty()) return;
  const auto subId = Entry(nlohmann::json::parse(*extra, nullptr, false), "subId");
  if (!subId) return;
  if (!IsPlainIdentifier(*subId)) {
    core::DDebug::LogError("StartAplication: a reminder's sub-id that is no plain identifier: " + *subId);
    return;
  }
  EventManager::SendEvent(
      EventToken::local_push_opened,
      EventArgs{{"day", *subId}, {"text", std::to_string(PlayerPrefsWrapper::GetInt("pushe_saved_text_" + *subId, 1))}});
}

void OpenSupportTicket(const std::optional<std::string>& extra) {
  if (!extra || extra->empty()) return;
  const auto json = nlohmann::json::parse(*extra, nullptr, false);
  if (Entry(json, "msg_type") != "zendesk") return;
  const auto ticket = Entry(json, "ticket");
  // The desk refuses an id that is no plain identifier.
  if (ticket) NV::NuveloModule::NuveloZendesk::ShowArticle(*ticket);
}

engine::Task<void> ReportOpening() {
  co_await engine::Seconds(EventManager::kLaunchReportDelay);
  LaunchState& state = Launch();
  const OpenType openFrom = state.openFrom;
  const std::optional<std::string> extra = std::move(state.extraParams);
  state.waiting = false;
  SendLaunchEvents(openFrom, state.isFromBackground, core::AppData::AllSessionsId(), extra);
  state.isFromBackground = true;
  if (openFrom == OpenType::Push) OpenSupportTicket(extra);
}

}  // namespace

void EventManager::StartAplication(OpenType openFrom, std::optional<std::string> extraParams) {
  LaunchState& state = Launch();
  if (state.waiting) {
    // The same opening announced again (the icon, then the push that opened
    // it): one launch, told by the most telling announcement.
    core::DDebug::Log(std::string("StartAplication: ") + ByName(openFrom) + " joins the opening being reported");
    if (openFrom != OpenType::Icon) {
      state.openFrom = openFrom;
      state.extraParams = std::move(extraParams);
    }
    return;
  }
  state.waiting = true;
  state.openFrom = openFrom;
  state.extraParams = std::move(extraParams);
  engine::Forget(ReportOpening());
}

}  // namespace platform
