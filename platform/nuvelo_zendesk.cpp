/*
 * Connects the app to the support desk: static calls go out through the native host, and the
 * unread count comes back as a text message to a scene object. That object polls from Awake on,
 * and each valid answer updates the stored count and raises the event. Count, event and init flag
 * live in the world's DeskState, not in the component, so they can be read before the object
 * exists and outlast it.
 */
#include "platform/nuvelo_zendesk.h"

#include <charconv>

#include "core/ddebug.h"
#include "core/system_extends.h"
#include "core/world_value.h"
#include "engine/application.h"
#include "engine/scheduler.h"
#include "engine/slots.h"
#include "native/host.h"
#include "platform/maker_wrapper.h"
#include "platform/plain_identifier.h"

namespace NV::NuveloModule {

namespace {

struct DeskState {
  engine::Event<int> updated;
  int unread = 0;
  bool inited = false;
};

DeskState& State() { return engine::World().Get<DeskState>(); }

namespace method = platform::maker::method;

}  // namespace

engine::Event<int>& NuveloZendesk::UnreadedMessagesUpdated() { return State().updated; }
int NuveloZendesk::UnreadedCount() { return State().unread; }
NuveloZendesk* NuveloZendesk::Instance() { return core::WorldInstance<NuveloZendesk>().get(); }

void NuveloZendesk::Init() {
  if (State().inited) return;
  // Set before the object is made: Awake starts Poll, whose first request calls Init again, and
  // that call must return at once instead of making a second object.
  State().inited = true;
  auto object = engine::GameObject::Create(std::string(platform::maker::kZendeskObject));
  engine::DontDestroyOnLoad(object.get());
  // Set now: inside a scene's build Awake comes only when the build ends.
  core::WorldInstance<NuveloZendesk>() = engine::Ref(object->AddComponent<NuveloZendesk>());
}

void NuveloZendesk::Awake() {
  // A duplicate leaves before registering for answers or starting a poll, so requests are not
  // doubled.
  if (Instance() && Instance() != this) {
    engine::Destroy(gameObject());
    return;
  }
  core::WorldInstance<NuveloZendesk>() = engine::Ref(this);
  RegisterMessage(std::string(platform::maker::kZendeskAnswer), &NuveloZendesk::OnRequestUnreadMessagesCount);
  StartTask(Poll());
}

void NuveloZendesk::OnDestroy() {
  if (core::WorldInstance<NuveloZendesk>() == this) core::WorldInstance<NuveloZendesk>().reset();
}

// The first request goes out without a wait. The loop has no exit of its own.
engine::Task<void> NuveloZendesk::Poll() {
  for (;;) {
    RequestUnreadMessagesCount();
    co_await engine::Seconds(kPollSeconds);
  }
}

void NuveloZendesk::ShowConversation(NuveloZendeskTheme) {
  Init();
  native::GetHost()->CallStatic(platform::maker::kZendesk, method::kShowZendeskSupport);
}

void NuveloZendesk::ShowArticle(const std::string& articleId) {
  Init();
  // An empty id is dropped without a log line, though Init has already run by then.
  if (articleId.empty()) return;
  if (!platform::IsPlainIdentifier(articleId)) {
    core::DDebug::LogError("[NuveloZendesk] refused a ticket id that is no plain identifier: " + articleId);
    return;
  }
  native::GetHost()->CallStatic(platform::maker::kZendesk, method::kShowZendeskTicket, articleId);
}

void NuveloZendesk::ShowFAQs() { Init(); }

// The object and message names tell the desk where to send its answer; they must match the object
// made in Init and the message registered in Awake.
void NuveloZendesk::RequestUnreadMessagesCount() {
  Init();
  native::GetHost()->CallStatic(platform::maker::kZendesk, method::kRequestZendeskUpdate,
                                platform::maker::kZendeskObject, platform::maker::kZendeskAnswer);
}

void NuveloZendesk::SetMessagesAsReaded() {
  Init();
  // Goes through the answer handler so that the count and the event change just as for a real
  // answer. Nothing is sent to the desk.
  if (auto* desk = Instance()) desk->OnRequestUnreadMessagesCount("0");
}

void NuveloZendesk::OnRequestUnreadMessagesCount(const std::string& count) {
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), value);
  // The whole text must be the number: "12" passes, "12a" stops early, "3000000000" is out of
  // range, and a leading space or plus sign is refused. Negative numbers pass.
  if (count.empty() || ec != std::errc() || end != count.data() + count.size()) {
    core::DDebug::LogError("[NuveloZendesk] Wrong native message format: " + count);
    return;
  }
  core::DDebug::Log("[Zendesk] unread message count = " + std::to_string(value));
  // Stored before the event, so a listener that reads UnreadedCount sees the new value. The event
  // is raised even when the count is unchanged.
  State().unread = value;
  core::SystemExtends::SafeInvoke(State().updated, value);
}

std::string NuveloZendesk::HelperConnection() {
  switch (engine::Application::internetReachability()) {
    case engine::NetworkReachability::ReachableViaCarrierDataNetwork: return "Mobile";
    case engine::NetworkReachability::ReachableViaLocalAreaNetwork: return "WiFi";
    default: return "Not Reachable";
  }
}

}  // namespace NV::NuveloModule
