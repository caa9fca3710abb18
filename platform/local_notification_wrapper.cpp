/*
 * Plans reminders when the app goes to the background and reports the elapsed ones when it
 * returns. Init sends overdue reports, starts loading previews and subscribes to pauses and work
 * updates. A pause then builds text, picture and delay for the planned days, hands them to the
 * Android side through the native host and stores time and text variant in the preferences. Resume
 * compares those stored times with the clock and clears m_notificationsCreated, which lets the
 * next pause plan again. Previews are prepared ahead by a coroutine, so a pause takes what is
 * already cached. One instance holds the world slot, and Init waits for Awake.
 */
#include "platform/local_notification_wrapper.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <utility>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "catalogue/data_manager.h"
#include "catalogue/images_info.h"
#include "core/crash_reporter.h"
#include "core/ddebug.h"
#include "core/device_tools.h"
#include "core/game_config.h"
#include "core/player_prefs_wrapper.h"
#include "core/texture_scale.h"
#include "core/textures_pools_controller.h"
#include "core/world_value.h"
#include "engine/time.h"
#include "native/host.h"
#include "platform/event_manager.h"
#include "platform/maker_wrapper.h"
#include "platform/screenshot_saver.h"
#include "shell/localization_manager.h"
#include "shell/main_manager.h"
#include "works/saved_works_list.h"
#include "works/work_data.h"

namespace platform {

using core::DateTime;
using core::PlayerPrefsWrapper;
using shell::LocalizeKeys;

namespace {

// Two bytes in UTF-8, so offsets past the marker must use its size() and not 1.
constexpr std::string_view kTitleMarker = "\xC2\xB1";  // U+00B1

std::string TimeKey(int day) { return "pushe_saved_" + std::to_string(day); }
std::string TextKey(int day) { return "pushe_saved_text_" + std::to_string(day); }

// Without a config nothing is forced. When forced, StartNotifications spaces the reminders by
// seconds instead of hours and days.
bool ForceSend() {
  const core::GameConfig* config = core::GameConfig::Instance();
  return config && config->ForceNotificationSend;
}

bool IsKeycapBase(UChar32 c) { return (c >= '0' && c <= '9') || c == '#' || c == '*'; }

// Extended_Pictographic also covers signs such as © and ®, so those are stripped as well. The
// negative value U8_NEXT yields for malformed bytes matches none of these tests.
bool IsEmojiPart(UChar32 c) {
  return u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC) || u_hasBinaryProperty(c, UCHAR_EMOJI_MODIFIER) ||
         u_hasBinaryProperty(c, UCHAR_REGIONAL_INDICATOR) || c == 0xFE0F || c == 0x20E3 ||
         (c >= 0xE0020 && c <= 0xE007F);  // tags of subdivision flags
}

}  // namespace

LocalNotificationWrapper* LocalNotificationWrapper::Instance() {
  return core::WorldInstance<LocalNotificationWrapper>().get();
}

// The slot is released only by the instance that holds it; a duplicate being destroyed must leave
// the first one registered.
LocalNotificationWrapper::~LocalNotificationWrapper() {
  if (core::WorldInstance<LocalNotificationWrapper>() == this) core::WorldInstance<LocalNotificationWrapper>().reset();
}

// The first component to wake takes the slot. A later one returns before m_isAwake is set, so an
// Init call on it records the wish and does no work.
void LocalNotificationWrapper::Awake() {
  if (Instance()) {
    m_isDuplicate = true;
    engine::Destroy(this);
    return;
  }
  core::WorldInstance<LocalNotificationWrapper>() = engine::Ref(this);
  m_isAwake = true;
  if (m_initOnAwake) Init();
}

// The subscribed lambdas capture this, so they are dropped before the component goes away.
void LocalNotificationWrapper::OnDestroy() {
  m_subscriptions.Clear();
  if (core::WorldInstance<LocalNotificationWrapper>() == this) core::WorldInstance<LocalNotificationWrapper>().reset();
}

void LocalNotificationWrapper::Init() {
  if (!m_isAwake) {
    m_initOnAwake = true;
    return;
  }
  if (m_inited || m_isDuplicate) return;
  m_inited = true;
  // Must come before any pause is followed: scheduling overwrites the stored times, and an elapsed
  // reminder not yet reported would be lost.
  SendEventsAboutRecievedLocalNotifications();
  PrepareImages(false);
  m_notificationsCreated = false;
  if (auto* controller = shell::MainManager::Instance())
    m_subscriptions += controller->OnAppPaused.Subscribe([this](bool paused) { OnAppPaused(paused); });
  if (const auto index = works::SavedWorksList::Instance())
    m_subscriptions += index->OnWorkUpdated.Subscribe([this](const works::WorkDataPtr& work) {
      // A first step or a completion can make a cached "not begun" preview out of date, so the
      // refresh skips the 15-second check.
      if (work && (work->ProgressCount() == 1 || work->Completed)) PrepareImages(true);
    });
}

// Sets a flag on the live instance; with no instance the request is dropped. The flag lasts until
// the next resume.
void LocalNotificationWrapper::DisableNotifications() {
  if (auto* self = Instance()) self->m_disable_notification = true;
}

// A disabled pause returns before scheduling. The resume after it clears the flag and skips the
// preview refresh, so the suppression covers one pause and resume pair.
void LocalNotificationWrapper::OnAppPaused(bool paused) {
  if (paused) {
    if (m_disable_notification) return;
    core::DDebug::Log("LocalNotificationWrapper StartNotifications");
    StartNotifications();
    m_notificationsCreated = true;
    return;
  }
  SendEventsAboutRecievedLocalNotifications();
  if (m_disable_notification)
    m_disable_notification = false;
  else
    PrepareImages(false);
  CancelAll();
  m_notificationsCreated = false;
}

// ---- scheduling ----

void LocalNotificationWrapper::StartNotifications() {
  // A second pause signal without a resume between them finds m_notificationsCreated set and does
  // not schedule twice or advance the text rotation again.
  if (m_notificationsCreated || !IsLocalNotifEnabled()) return;
  const DateTime now = GetNativeDateTime();
  const bool force = ForceSend();
  const DateTime first = force ? now.AddSeconds(10) : now.AddHours(3);
  std::string title, message;
  // The firing time is tested, not the current one: a pause at 18:30 would fire at 21:30, inside
  // the quiet hours, so day 0 is skipped and its stored time and text counter stay as they were.
  if (!core::DateTimeExtensions::Silence(first)) {
    GetTextsForPush(0, title, message);
    Create(GetPushIdByIndex(0), first, title, message, R"({"subId":"0"})", GetImageByLocalDay(0));
    SavePrefsPushStart(0, first);
  }
  DateTime base = now;
  // Moves the base to the 19 o'clock hour of the same date and keeps the minutes. 22:40 becomes
  // 19:40 by adding -3 hours, 02:15 becomes 19:15 by adding 17. A base in the past does no harm,
  // because at least one day is added below.
  if (core::DateTimeExtensions::Silence(now)) base = now.AddHours(19 - now.Hour());
  for (const int day : kLaterDays) {
    GetTextsForPush(day, title, message);
    // Forced times continue the 10-second step of day 0: day 1 fires after 20 seconds, day 3 after
    // 40, day 12 after 130.
    const DateTime time = force ? GetNativeDateTime().AddSeconds(day * 10 + 10) : base.AddDays(day);
    const std::string extra = R"({"subId":")" + std::to_string(day) + R"("})";
    Create(GetPushIdByIndex(day), time, title, message, extra, GetImageByLocalDay(day));
    SavePrefsPushStart(day, time);
  }
}

// Title and message are taken by value, so stripping emoji changes local copies and leaves the
// caller's strings alone.
void LocalNotificationWrapper::Create(int id, const DateTime& time, std::string title, std::string message,
                                      const std::string& extraData, const std::optional<Bytes>& image) {
  core::DDebug::Log("LocalNotificationWrapper = " + std::to_string(id) + " DateTime = " + time.ToString() +
                    " message = " + message);
  // The host is given a delay, not a date. It is measured from a fresh clock reading and the cast
  // drops the fraction of a second.
  const auto delay = static_cast<std::int64_t>((time - GetNativeDateTime()).TotalSeconds());
  auto host = native::GetHost();
  const std::int32_t apiLevel = host->GetStatic<std::int32_t>(native::classes::kBuildVersion, "SDK_INT");
  if (apiLevel <= kLastEmojiApiLevel) {
    title = StripEmoji(title);
    message = StripEmoji(message);
  }
  // Stays an empty value when there is no picture or its bytes are empty, so the argument keeps
  // its place in the call.
  native::Value picture;
  if (image && !image->empty()) picture = *image;
  const auto sent = host->TryCall(native::Call::Static(native::classes::kLocalNotifications, "Schedule", id, title,
                                                       message, delay, true, true, extraData, std::move(picture),
                                                       maker::kConsentActivity));
  if (!sent) {
    const std::string what = "LocalNotificationWrapper: reminder " + std::to_string(id) + " could not be scheduled";
    core::DDebug::LogError(what);
    core::CrashReporter::RecordException(what);
  }
}

// Works in two passes: split into code points with their source bytes, then copy those that are
// not part of an emoji. Spaces around a removed emoji remain.
std::string LocalNotificationWrapper::StripEmoji(std::string_view text) {
  // Decoded first so a keycap's base can be told by what follows it.
  std::vector<std::pair<UChar32, std::string_view>> points;
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < length;) {
    const std::int32_t start = i;
    UChar32 c;
    // Moves i past one code point. Malformed input gives a negative c, but its bytes are still
    // recorded and reach the output unchanged.
    U8_NEXT(s, i, length, c);
    points.emplace_back(c, text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
  }
  std::string out;
  bool lastWasEmoji = false;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const UChar32 c = points[i].first;
    const auto next = [&](std::size_t k) { return i + k < points.size() ? points[i + k].first : U_SENTINEL; };
    bool emoji = IsEmojiPart(c);
    // For the keycap 1 the points are '1', U+FE0F, U+20E3: the digit goes because of the two that
    // follow, and those go through IsEmojiPart. In "12" neither digit has such a follower, so both
    // stay.
    if (!emoji && IsKeycapBase(c)) emoji = next(1) == 0x20E3 || (next(1) == 0xFE0F && next(2) == 0x20E3);
    // A joiner only goes where it joins emoji; elsewhere it shapes a script.
    if (!emoji && c == 0x200D) emoji = lastWasEmoji || (next(1) >= 0 && IsEmojiPart(next(1)));
    if (!emoji) out += points[i].second;
    lastWasEmoji = emoji;
  }
  return out;
}

// ---- texts ----

void LocalNotificationWrapper::GetTextsForPush(int index, std::string& title, std::string& description) {
  // The default serves day 12 and any index without a case. Range counts the variants that follow
  // one another in the enum from first.
  LocalizeKeys first = LocalizeKeys::notification_12_day;
  int range = 1;
  switch (index) {
    case 0: first = LocalizeKeys::notification_today1, range = 4; break;
    case 1: first = LocalizeKeys::notification_2_day1, range = 4; break;
    case 3: first = LocalizeKeys::notification_3_day; break;
    case 5: first = LocalizeKeys::notification_5_day; break;
    case 8: first = LocalizeKeys::notification_8_day; break;
    default: break;
  }
  const LocalizeKeys key = NextKey(first, range);
  // Saves the variant counted from 1: the third of four is stored as 3, and a day with one text
  // stores 1. The report reads this number later.
  SavePrefsPushStart(index, static_cast<int>(key) - static_cast<int>(first) + 1);
  const std::string text =
      shell::LocalizationManager::Instance()->GetString(key, shell::LocalizationManager::Format::None, false);
  const std::size_t at = text.find(kTitleMarker);
  // The missing marker must be tested first, since npos plus the marker's size would wrap round to
  // a small offset.
  if (at == std::string::npos || text.find(kTitleMarker, at + kTitleMarker.size()) != std::string::npos) {
    core::DDebug::LogError("LocalNotificationWrapper: the text of " + shell::ToString(key) +
                           " is no title and body: " + text);
    title.clear();
    description.clear();
    return;
  }
  title = text.substr(0, at);
  description = text.substr(at + kTitleMarker.size());
}

// The counter is stored under the first key's name, so each group rotates on its own. With range
// 4, a stored 3 returns first + 3 and writes back 0. The variants must have consecutive enum
// values.
LocalizeKeys LocalNotificationWrapper::NextKey(LocalizeKeys first, int range) {
  if (range <= 1) return first;
  const std::string counterKey = shell::ToString(first);
  int counter = PlayerPrefsWrapper::GetInt(counterKey, 0);
  if (counter < 0 || counter >= range) counter = 0;  // a counter from elsewhere stays in range
  PlayerPrefsWrapper::SetInt(counterKey, counter + 1 >= range ? 0 : counter + 1);
  return static_cast<LocalizeKeys>(static_cast<int>(first) + counter);
}

// ---- pictures, ids, prefs ----

void LocalNotificationWrapper::Previews::Put(std::size_t i, const std::string& id, Bytes png) {
  // Both lists change together so that an index means the same picture in each. An i beyond the
  // end appends, so the entry may land below i.
  if (i < bytes.size()) {
    bytes[i] = std::move(png);
    ids[i] = id;
    return;
  }
  bytes.push_back(std::move(png));
  ids.push_back(id);
}

std::optional<LocalNotificationWrapper::Bytes> LocalNotificationWrapper::Previews::ForDay(int day) const {
  std::size_t n = 0;  // the preview's number; lower ones stand in
  switch (day) {
    case 1: n = 1; break;
    case 8: n = 2; break;
    case 12: n = 3; break;
    default: return std::nullopt;
  }
  // The start is capped by what is cached, then empty entries are passed over. Day 12 with two
  // entries, the second empty, starts at 2 and returns bytes[0].
  for (std::size_t i = std::min(n, bytes.size()); i > 0; --i)
    if (!bytes[i - 1].empty()) return bytes[i - 1];
  return std::nullopt;
}

std::optional<LocalNotificationWrapper::Bytes> LocalNotificationWrapper::GetImageByLocalDay(int day) const {
  if (day == 0) return ScreenshotSaver::GetScreenshot();
  return m_lastPreviews.ForDay(day);
}

// Ids must differ between days. Day 11 would also give 7111, so it cannot join the plan under this
// formula.
int LocalNotificationWrapper::GetPushIdByIndex(int index) { return index == 0 ? 7111 : 7100 + index; }

bool LocalNotificationWrapper::IsLocalNotifEnabled() const {
  const bool mobile = core::DeviceTools::IsAndroid || core::DeviceTools::IsIos;
  core::DDebug::Log(std::string("LocalNotificationWrapper isMobilePlatform = ") + (mobile ? "True" : "False"));
  core::DDebug::Log(std::string("LocalNotificationWrapper IsIos = ") + (core::DeviceTools::IsIos ? "True" : "False"));
  return mobile;
}

// The initial m_lastPrepare lies far in the past, and an empty cache asks for a run whatever the
// time.
bool LocalNotificationWrapper::IsNeedPrepareImages() const {
  return engine::Time::time() - m_lastPrepare > 15.0f || m_lastPreviews.bytes.empty();
}

DateTime LocalNotificationWrapper::GetNativeDateTime() { return DateTime::Now(); }

// The type of the second argument picks the overload: a date goes to the time key, an int to the
// text key.
void LocalNotificationWrapper::SavePrefsPushStart(int index, const DateTime& date) {
  PlayerPrefsWrapper::SetString(TimeKey(index), core::DateToPrefsText(date));
}

void LocalNotificationWrapper::SavePrefsPushStart(int index, int textNum) {
  PlayerPrefsWrapper::SetInt(TextKey(index), textNum);
}

std::optional<DateTime> LocalNotificationWrapper::StoredPushTime(int index) {
  const std::string key = TimeKey(index);
  const std::string text = PlayerPrefsWrapper::GetString(key, "0");
  if (text == "0") return std::nullopt;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  std::optional<DateTime> date;
  // The whole text must be a number: "123abc" stops early and is rejected, and an empty text fails
  // to parse.
  if (ec == std::errc() && end == text.data() + text.size()) date = DateTime::FromPrefsBinary(value);
  if (!date) {
    core::DDebug::LogError("LocalNotificationWrapper: the stored time of day " + std::to_string(index) +
                           " cannot be read (" + text + "); it counts as none");
    PlayerPrefsWrapper::SetString(key, "0");
  }
  return date;
}

// ---- reports ----

void LocalNotificationWrapper::SendEventsAboutRecievedLocalNotifications() {
  const DateTime now = GetNativeDateTime();
  for (const int day : kAllDays) {
    const auto time = StoredPushTime(day);
    // With day 0 due at 15:00, a resume at 13:00 leaves it stored and one at 16:00 reports it.
    if (!time || *time >= now) continue;
    // Reported once: the day counts as unscheduled until scheduled again.
    PlayerPrefsWrapper::SetString(TimeKey(day), "0");
    EventManager::SendEvent(EventToken::local_push_received,
                            EventArgs{{"day", std::to_string(day)},
                                      {"text", std::to_string(PlayerPrefsWrapper::GetInt(TextKey(day), 1))}});
  }
}

void LocalNotificationWrapper::CancelAll() { core::DDebug::Log("LocalNotificationWrapper CancelAll"); }

// ---- previews ----

void LocalNotificationWrapper::PrepareImages(bool isForce) {
  // Force does not override a run in progress; such a request is dropped, not queued.
  if (m_isPreparingImages) return;
  if (!isForce && !IsNeedPrepareImages()) return;
  m_lastPrepare = engine::Time::time();
  // Set before the task starts, because Busy clears it at the end; setting it afterwards could
  // leave it on for good if the task finished at once.
  m_isPreparingImages = true;
  StartTask(PrepareImagesAsync());
}

engine::Task<void> LocalNotificationWrapper::PrepareImagesAsync() {
  // Lives in the coroutine frame, so the flag is cleared on every way out, early co_return and
  // exceptions included.
  struct Busy {
    bool& flag;
    ~Busy() { flag = false; }
  } busy{m_isPreparingImages};
  auto* data = catalogue::DataManager::Instance();
  const auto index = works::SavedWorksList::Instance();
  if (!data || !index) co_return;
  catalogue::ImagesInfoPtr images = co_await data->GetImages(false);
  if (!images) co_return;
  // A copy: the catalogue may change while a lookup waits.
  const std::vector<catalogue::ImageInfoPtr> pictures(images->Images().begin(), images->Images().end());
  std::vector<works::WorkDataPtr> found;
  for (const auto& info : pictures) {
    if (found.size() >= 3) break;
    if (!info) continue;
    const bool begun = co_await index->IsBegined(info->Key);
    if (begun) continue;
    works::WorkDataPtr work = co_await index->WorkOfImageId(info->Key);
    if (work) found.push_back(std::move(work));
  }
  for (std::size_t i = 0; i < found.size(); ++i) {
    const std::string id = found[i]->ImageID;
    // The same picture already sits at this position, so its load, scaling and encoding are saved.
    if (i < m_lastPreviews.ids.size() && m_lastPreviews.ids[i] == id) continue;
    const std::shared_ptr<works::PreviewResult> preview = co_await found[i]->LoadPreviewAsync(false);
    if (!preview || !preview->Texture) continue;
    const auto type = preview->PreviewResultType;
    // Other result types are not used as reminder pictures; their texture is handed back here, and
    // entry i stays as it was.
    if (type != catalogue::PreviewResultType::PreviewV2 && type != catalogue::PreviewResultType::Preview_old) {
      core::TexturesPoolsController::ReleaseTexture(preview->Texture);
      continue;
    }
    const core::TexturePtr scaled = core::TextureScale::ByGraphicBlit(preview->Texture, PREVIEW_SIZE, PREVIEW_SIZE,
                                                                      nullptr, true, engine::TextureFormat::RGB24);
    if (!scaled) continue;
    Bytes png = scaled->EncodeToPNG();
    // Only the PNG bytes are kept, so the scaled texture can go once it is encoded.
    core::TexturesPoolsController::ReleaseTexture(scaled);
    m_lastPreviews.Put(i, id, std::move(png));
  }
  core::DDebug::LogFormat("PrepareImages found m_lastPreviews={0}", m_lastPreviews.bytes.size());
}

}  // namespace platform
