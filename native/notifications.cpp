/*
 * Keeps reminders as records in a JSON schedule file, with their pictures as PNG files named by
 * id, and also answers the platform's API level as a field. Scheduling and cancelling load the
 * whole list, change it and write it back under one lock. No list is held in memory, so queries
 * read the file afresh. Pictures are stored by file name and looked up in the schedule file's own
 * folder.
 */
#include <fstream>
#include <iterator>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "native/desktop_modules.h"
#include "native/detail/files.h"

namespace native {

namespace {

using Json = nlohmann::ordered_json;

// The size is tested first so that the comparison cannot run past the end; a bare eight-byte
// signature with nothing after it is refused.
bool IsPng(const Bytes& bytes) {
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return bytes.size() > sizeof kSignature && std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin());
}

// One fixed name per id (7 gives "reminder-7.png") lets a new picture overwrite the old one and
// lets Cancel delete it without reading the record.
std::string ImageName(std::int32_t id) { return "reminder-" + std::to_string(id) + ".png"; }

Json ToJson(const NotificationsModule::Reminder& r) {
  Json j;
  j["id"] = r.id;
  j["time"] = r.time;
  j["delay"] = r.delay;
  j["title"] = r.title;
  j["message"] = r.message;
  j["vibrate"] = r.vibrate;
  j["sound"] = r.sound;
  j["extra"] = r.extra;
  // Only the file name is stored, and FromJson joins it to the folder again, so the records hold
  // no absolute path.
  j["image"] = r.image.empty() ? Json(nullptr) : Json(r.image.filename().string());
  j["opens"] = r.opens;
  return j;
}

std::optional<NotificationsModule::Reminder> FromJson(const Json& j, const std::filesystem::path& folder) {
  // The id is the one required field, since replacing and cancelling go by it; other absent fields
  // take defaults.
  if (!j.is_object() || !j.contains("id") || !j["id"].is_number_integer()) return std::nullopt;
  NotificationsModule::Reminder r;
  r.id = j["id"].get<std::int32_t>();
  r.time = j.value("time", "");
  r.delay = j.value("delay", std::int64_t{0});
  r.title = j.value("title", "");
  r.message = j.value("message", "");
  r.vibrate = j.value("vibrate", false);
  r.sound = j.value("sound", false);
  r.extra = j.value("extra", "");
  if (j.contains("image") && j["image"].is_string()) r.image = folder / j["image"].get<std::string>();
  r.opens = j.value("opens", "");
  return r;
}

// The records of the file; an unreadable file reads as none (logged).
std::vector<NotificationsModule::Reminder> Load(const std::filesystem::path& file) {
  std::vector<NotificationsModule::Reminder> out;
  std::error_code ec;
  // A missing file is the normal first start, so it gives an empty list without a log entry.
  if (!std::filesystem::exists(file, ec)) return out;
  std::ifstream in(file, std::ios::binary);
  // With exceptions off, malformed text yields a discarded value, which is no object and so takes
  // the error branch below.
  const Json all = Json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (!all.is_object() || !all.contains("reminders") || !all["reminders"].is_array()) {
    engine::Log::Error("LocalNotifications: " + file.string() + " is no schedule; it is started again");
    return out;
  }
  for (const Json& j : all["reminders"]) {
    // One bad record does not cost the others, but it is gone from the file after the next Store,
    // which writes only what was loaded.
    if (auto r = FromJson(j, file.parent_path())) out.push_back(std::move(*r));
    else engine::Log::Error("LocalNotifications: a record of " + file.string() + " is no reminder: " + j.dump());
  }
  return out;
}

void Store(const std::filesystem::path& file, const std::vector<NotificationsModule::Reminder>& reminders) {
  Json all;
  // Set up as an array first, so an empty list is written as [] and passes Load's array check.
  all["reminders"] = Json::array();
  for (const auto& r : reminders) all["reminders"].push_back(ToJson(r));
  detail::WriteWhole(file, all.dump(2));
}

}  // namespace

NotificationsModule::NotificationsModule(std::filesystem::path dataDir, Clock clock)
    : Module(classes::kLocalNotifications), m_dataDir(std::move(dataDir)), m_clock(std::move(clock)) {
  // An empty clock falls back to the system's; a caller may supply its own to control the due
  // times.
  if (!m_clock) m_clock = [] { return std::chrono::system_clock::now(); };
  AddStatic("Schedule", [this](const Args& a) {
    a.Expect(9);
    Reminder r;
    r.id = a.Int(0);
    r.title = a.Text(1);
    r.message = a.Text(2);
    r.delay = a.Long(3);
    r.vibrate = a.Bool(4);
    r.sound = a.Bool(5);
    r.extra = a.Text(6);
    // A static empty value lets both branches below be lvalues, so `png` refers to the call's
    // bytes without copying them.
    static const Bytes kNone;
    const Bytes& png = TypeOf(a.All()[7]) == ValueType::Null ? kNone : a.Data(7);
    r.opens = a.Text(8);
    // Zero is allowed and means due at once.
    if (r.delay < 0) throw CallError("a reminder cannot be due before it is scheduled");
    Schedule(std::move(r), png);
    return Value();
  });
  AddStatic("Cancel", [this](const Args& a) {
    a.Expect(1);
    Cancel(a.Int(0));
    return Value();
  });
}

void NotificationsModule::Schedule(Reminder reminder, const Bytes& png) {
  // The due time is fixed here, replacing what the caller left in `time`: a delay of 90 at
  // 12:00:00 gives 12:01:30 UTC.
  reminder.time = detail::UtcIso(m_clock() + std::chrono::seconds(reminder.delay));
  // Held from load to store; otherwise two threads could load the same list and the later write
  // would drop the earlier change.
  std::lock_guard lock(m_mutex);
  auto reminders = Load(ScheduleFile());
  const std::filesystem::path image = Folder() / ImageName(reminder.id);
  std::error_code ec;
  // A picture of another format costs only the picture; the reminder itself is still stored.
  if (!png.empty() && !IsPng(png)) {
    engine::Log::Error("LocalNotifications: the picture of reminder " + std::to_string(reminder.id) +
                       " is no PNG; it goes without one");
  } else if (!png.empty()) {
    // Written before the schedule, so a newly stored record does not name a picture that is not
    // there yet.
    detail::WriteWhole(image, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    reminder.image = image;
  }
  // Rescheduling an id without a usable picture must not leave its former one behind. The error
  // code absorbs a failed removal.
  if (reminder.image.empty()) std::filesystem::remove(image, ec);
  bool replaced = false;
  // An existing id is overwritten in its place in the list; with no early exit, duplicates in the
  // file are all replaced.
  for (auto& r : reminders)
    if (r.id == reminder.id) {
      r = reminder;
      replaced = true;
    }
  if (!replaced) reminders.push_back(reminder);
  Store(ScheduleFile(), reminders);
  engine::Log::Info("LocalNotifications: reminder " + std::to_string(reminder.id) + " at " + reminder.time + ": " +
                    reminder.title);
}

void NotificationsModule::Cancel(std::int32_t id) {
  std::lock_guard lock(m_mutex);
  auto reminders = Load(ScheduleFile());
  // An unknown id removes nothing, and the list is still written back.
  std::erase_if(reminders, [id](const Reminder& r) { return r.id == id; });
  std::error_code ec;
  std::filesystem::remove(Folder() / ImageName(id), ec);
  Store(ScheduleFile(), reminders);
}

std::vector<NotificationsModule::Reminder> NotificationsModule::Scheduled() const {
  std::lock_guard lock(m_mutex);
  return Load(ScheduleFile());
}

std::optional<NotificationsModule::Reminder> NotificationsModule::Find(std::int32_t id) const {
  // Searches a snapshot and returns a copy. Scheduled takes the lock itself, so do not hold it
  // here.
  for (auto& r : Scheduled())
    if (r.id == id) return r;
  return std::nullopt;
}

BuildVersionModule::BuildVersionModule(std::int32_t apiLevel) : Module(classes::kBuildVersion) {
  AddField("SDK_INT", [apiLevel] { return Value(apiLevel); });
}

}  // namespace native
