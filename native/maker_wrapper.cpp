/*
 * Stands in for the device's analytics, A/B test and ads calls on the desktop. Events are appended
 * to a file as one JSON object per line by AppendEvent and read back by Events. Group looks up a
 * test's group, first among those set in this run, then in a groups file. The ad calls show
 * nothing: they log and post the callbacks the game waits for. m_mutex guards both the events file
 * and m_setGroups.
 */
#include <chrono>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/display.h"
#include "engine/log.h"
#include "engine/time.h"
#include "native/desktop_modules.h"
#include "native/detail/files.h"

namespace native {

namespace {
// The scene object that carries the ads module, and the network the
// desktop's ads come from.
constexpr const char* kAdsObject = "AdsProvider";
constexpr const char* kDesktopNetwork = "desktop";
// IsVideoAvailable and ShowVideo both test this prefix, so a unit reported as available can also
// be shown.
constexpr const char* kRewardedPrefix = "rewarded_";
}  // namespace

MakerWrapperModule::MakerWrapperModule(std::shared_ptr<DeviceFacts> facts, std::filesystem::path dataDir)
    : Module(classes::kMakerWrapper), m_facts(std::move(facts)), m_dataDir(std::move(dataDir)) {
  AddStatic("LogEvent", [this](const Args& a) {
    a.Expect(2);
    if (a.Text(0).empty()) throw CallError("an event needs an id");
    std::optional<std::string> params;
    // A null argument is kept apart from a text: it is logged as null, while a text must pass the
    // JSON check in AppendEvent.
    if (TypeOf(a.All()[1]) != ValueType::Null) params = a.Text(1);
    AppendEvent(a.Text(0), params);
    return Value();
  });
  AddLogged(CallKind::Static, "LogSettingsEvent", 1, "settings event");
  AddStatic("NvGetAbGroup", [this](const Args& a) {
    a.Expect(1);
    return Value(Group(a.Text(0)));
  });
  AddStatic("NvSetAbGroup", [this](const Args& a) {
    a.Expect(2);
    const std::string test = a.Text(0), group = a.Text(1);
    std::lock_guard lock(m_mutex);
    // Dropping the earlier entry keeps one group per test; Group returns the first match, which
    // would otherwise be the old one.
    std::erase_if(m_setGroups, [&](const auto& g) { return g.first == test; });
    m_setGroups.emplace_back(test, group);
    engine::Log::Info("NuveloWrapper: A/B test " + test + " is in group " + group);
    return Value();
  });
  AddLogged(CallKind::Static, "NvSetActiveScreen", 1, "current screen");
  AddLogged(CallKind::Static, "ShowCrossPromo", 0, "no cross-promotion screen on the desktop");
  AddLogged(CallKind::Static, "ShowPrivacyPolicy", 0, "no privacy screen on the desktop", Level::Warning);
  AddAnswer("NvGetLibraryTimeout", std::int32_t{0});
  for (const char* test : {"SimulateANR", "AnotherSimulateANR", "SimulateWebViewCrash", "SimulateCrash"})
    AddLogged(CallKind::Static, test, 0, "not simulated on the desktop", Level::Warning);
  AddField("androidId", [this] { return Value(m_facts->AndroidId()); });
  AddField("appInstanceId", [this] { return Value(m_facts->AppInstanceId()); });
  // The ads SDK on the desktop: every ad is available and plays out at once,
  // answered as the device's SDK answers, in the next frame: an interstitial
  // shown then hidden, a rewarded video shown, completed, then closed. The
  // banner is 50 density-independent pixels tall.
  AddLogged(CallKind::Static, "Init", 0, "ads SDK started");
  AddLogged(CallKind::Static, "ShowBanner", 0, "banner shown");
  AddLogged(CallKind::Static, "HideBanner", 0, "banner hidden");
  AddLogged(CallKind::Static, "RequestVideo", 0, "rewarded video requested");
  AddStatic("SizeBanner", [](const Args& a) {
    a.Expect(0);
    // At a density of 2 the banner is 100 pixels tall.
    return Value(50.0f * engine::DisplayDensity());
  });
  AddStatic("IsVideoAvailable", [](const Args& a) {
    a.Expect(1);
    return Value(a.Text(0).starts_with(kRewardedPrefix));
  });
  AddStatic("ShowVideo", [](const Args& a) {
    a.Expect(1);
    // Thrown before anything is posted, so an unknown unit brings no callbacks.
    if (!a.Text(0).starts_with(kRewardedPrefix)) throw CallError("no rewarded ad unit " + a.Text(0));
    engine::Log::Info("NuveloWrapper: rewarded video " + a.Text(0) + " plays out");
    PostAnswer(kAdsObject, "OnRewardedShown", kDesktopNetwork);
    PostAnswer(kAdsObject, "OnRewardedCompleted", kDesktopNetwork);
    PostAnswer(kAdsObject, "OnRewardedClose", "");
    return Value();
  });
  AddStatic("ShowInterstitialOrRate", [](const Args& a) {
    a.Expect(2);
    engine::Log::Info("NuveloWrapper: interstitial at " + a.Text(0) + " plays out");
    PostAnswer(kAdsObject, "OnInterShown", "");
    PostAnswer(kAdsObject, "OnInterHide", "");
    // The game gets true first; the two posted answers arrive after this call.
    return Value(true);
  });
}

void MakerWrapperModule::AppendEvent(const std::string& event, const std::optional<std::string>& params) {
  nlohmann::ordered_json line;
  line["time"] = detail::UtcIso(std::chrono::system_clock::now());
  line["event"] = event;
  if (!params) {
    line["params"] = nullptr;
  } else {
    // Without exceptions a broken text parses to a discarded value, which is no object, so it is
    // refused just like "[1]". This happens before the file is opened, and a refused event leaves
    // no line.
    auto parsed = nlohmann::ordered_json::parse(*params, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_object()) throw CallError("the parameters of " + event + " are no JSON object: " + *params);
    line["params"] = std::move(parsed);
  }
  std::lock_guard lock(m_mutex);
  std::error_code ec;
  // The error code is not read, since a missing folder also makes the stream fail and is caught by
  // the check at the end.
  std::filesystem::create_directories(m_dataDir, ec);
  std::ofstream out(EventsFile(), std::ios::binary | std::ios::app);
  // dump() without an indent writes no line breaks and escapes those inside strings, so an event
  // stays on one line, as Events needs with its getline.
  out << line.dump() << '\n';
  // Brings a write error to light now, before the state of the stream is tested.
  out.flush();
  if (!out) throw CallError("cannot append to " + EventsFile().string());
}

std::vector<MakerWrapperModule::LoggedEvent> MakerWrapperModule::Events() const {
  std::vector<LoggedEvent> events;
  std::lock_guard lock(m_mutex);
  std::ifstream in(EventsFile(), std::ios::binary);
  for (std::string text; std::getline(in, text);) {
    const auto line = nlohmann::ordered_json::parse(text, nullptr, false);
    // A line that is not a whole event, such as one cut short, is skipped and the rest is still
    // read.
    if (!line.is_object() || !line.contains("event") || !line["event"].is_string()) continue;
    LoggedEvent e{line["event"].get<std::string>(), std::nullopt};
    // Written out anew, so the spacing may differ from the logged text: {"a": 1} comes back as
    // {"a":1}. The ordered type keeps the order of the keys.
    if (line.contains("params") && line["params"].is_object()) e.params = line["params"].dump();
    events.push_back(std::move(e));
  }
  return events;
}

// An empty text means no group, or none yet. The groups file is read again on each lookup that
// m_setGroups does not answer, so an edit takes effect during the run.
std::string MakerWrapperModule::Group(const std::string& test) {
  {
    std::lock_guard lock(m_mutex);
    for (const auto& [name, group] : m_setGroups)
      if (name == test) return group;
  }
  std::error_code ec;
  if (!std::filesystem::exists(GroupsFile(), ec)) return {};
  std::ifstream in(GroupsFile(), std::ios::binary);
  const auto groups = nlohmann::json::parse(in, nullptr, false);
  if (!groups.is_object()) {
    engine::Log::Error("NuveloWrapper: " + GroupsFile().string() + " is no JSON object of groups");
    return {};
  }
  const auto it = groups.find(test);
  if (it == groups.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  // {"group": "...", "after": seconds}: a late answer, "" until that much
  // unscaled time of the run has passed.
  if (it->is_object() && it->contains("group") && (*it)["group"].is_string()) {
    // Without "after" the delay is 0 and the group is given at once. With "after": 5 a call at 3.2
    // seconds gets "" and one at 5.0 gets the group, so the game has to ask again.
    const auto after = it->value("after", 0.0);
    if (engine::Time::unscaledTime() < after) return {};
    return (*it)["group"].get<std::string>();
  }
  engine::Log::Error("NuveloWrapper: the group of " + test + " in " + GroupsFile().string() + " is no text");
  return {};
}

}  // namespace native
