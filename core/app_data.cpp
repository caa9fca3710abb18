/*
 * Maps each setting to a key of the preference store, so a getter reads the store and a setter
 * writes it at once. Most accessor pairs come from three macros, one per value type; the settings
 * that raise an event or build their key from an argument are written out by hand. Init uses these
 * same accessors to count the start and to set the first-start values, so it has to run before
 * other code relies on them.
 */
#include "core/app_data.h"

#include "core/player_prefs_wrapper.h"
#include "core/system_extends.h"
#include "engine/slots.h"

namespace core {
namespace {

using W = PlayerPrefsWrapper;

// The existence test keeps a missing key from reaching the text parser and makes "not set yet"
// read as the minimum date.
DateTime GetDate(const std::string& key) {
  if (!W::Exists(key)) return DateTime::MinValue();
  return DateFromPrefsText(W::GetString(key, std::string()));
}

void SetDate(const std::string& key, const DateTime& value) { W::SetString(key, DateToPrefsText(value)); }

constexpr const char* kObsoleteKeys[] = {"vibro",         "vibro_right",          "vibro_wrong",
                                         "local_cleared_unnecessary", "update_to_1_3",
                                         "IsFirstUpdateToBonus", "updateTo1_3v2"};

}  // namespace

void AppData::Init() {
  // Counted before the test below: a fresh store reads 0, so the first start stores 1 and enters
  // the branch, while the second stores 2 and leaves the saved values alone.
  SessionId(SessionId() + 1);
  if (SessionId() == 1) {
    FirstLaunch(DateTime::UtcNow());
    FirstLaunch2_3(true);
    SecondsInGame(0);
    // Goes through the public setter, so OnChangedHide is raised during Init too.
    HideCompleted(true);
  }
  // Runs at each start, not just the first, so installs that already hold these keys lose them as
  // well. A name on this list must not be reused for a new setting, or its value would be gone
  // after the next start.
  for (const char* key : kObsoleteKeys) W::Delete(key);
}

engine::Event<>& AppData::OnChangedHide() {
  // The local type serves as the lookup key in the World's storage, which keeps this event apart
  // from other slots.
  struct Slot {
    engine::Event<> event;
  };
  return engine::World().Get<Slot>().event;
}

// Each macro defines a getter and a setter overloaded on the same name. The default is what the
// getter returns while the key is absent; reading does not write it to the store.
#define ZELVO_INT_SETTING(Name, Key, Default)                        \
  int AppData::Name() { return W::GetInt(Key, Default); }            \
  void AppData::Name(int value) { W::SetInt(Key, value); }
#define ZELVO_BOOL_SETTING(Name, Key, Default)                       \
  bool AppData::Name() { return W::GetBool(Key, Default); }          \
  void AppData::Name(bool value) { W::SetBool(Key, value); }
// Takes no default, because GetDate already answers a missing key with the minimum date.
#define ZELVO_DATE_SETTING(Name, Key)                                \
  DateTime AppData::Name() { return GetDate(Key); }                  \
  void AppData::Name(const DateTime& value) { SetDate(Key, value); }

// The key texts are the stored format: renaming one makes values saved under the old key read as
// the default. Several differ from their accessor's name, so look them up here.
ZELVO_INT_SETTING(SessionId, "session_id", 0)
ZELVO_INT_SETTING(AllSessionsId, "all_sessions_id", 0)
ZELVO_BOOL_SETTING(SoundEnabled, "sounds", true)
ZELVO_BOOL_SETTING(MusicEnabled, "music", true)
ZELVO_INT_SETTING(PictureCompletedCount, "picture_done_count", 0)
ZELVO_DATE_SETTING(FirstLaunch, "first_launch")
ZELVO_INT_SETTING(SecondsInGame, "seconds_count", 0)
ZELVO_BOOL_SETTING(WeekSecondsTracked, "week_sec_tracked", false)
ZELVO_INT_SETTING(VersionImages, "images_version", 0)
ZELVO_INT_SETTING(VersionLocalization, "localization_version", 0)
ZELVO_INT_SETTING(BonusHintCount, "bonus_hint_count", 5)
ZELVO_BOOL_SETTING(IsHintContinueShown, "is_hint_continue_shown", false)
ZELVO_BOOL_SETTING(VibroColorEnabled, "vibro_color_enabled", false)
ZELVO_BOOL_SETTING(VibroErrorEnabled, "vibro_error_enabled", false)
ZELVO_BOOL_SETTING(VibroEndColorEnabled, "vibro_end_color_enabled", true)
ZELVO_INT_SETTING(BoostDay, "boostDay", 0)
ZELVO_DATE_SETTING(LastRatingUpdated, "last_rating_updated")
ZELVO_BOOL_SETTING(CloudImageShown, "CloudImageAlreadyShown", false)
ZELVO_BOOL_SETTING(GooglePlayGamesAlertShown, "GooglePlayGamesAlertShown", false)
ZELVO_BOOL_SETTING(GooglePlayGamesAvailable, "GooglePlayGamesAvailable", false)
ZELVO_DATE_SETTING(LastUpdatedSettings, "LastUpdatedSettings")
ZELVO_DATE_SETTING(LastClearUnnessary, "LastClearUnnessary")
ZELVO_BOOL_SETTING(FirstLibraryShown, "FirstLibraryShown", false)
ZELVO_BOOL_SETTING(FirstPictureOpened, "FirstPictureOpened", false)
ZELVO_BOOL_SETTING(FirstActionMade, "FirstActionMade", false)
ZELVO_BOOL_SETTING(FirstLaunch2_3, "FirstLaunch2_3", false)
ZELVO_BOOL_SETTING(GooglePlayAlert5ImagesShown, "GooglePlayAlert5ImagesShown", false)
ZELVO_BOOL_SETTING(GooglePlayAlertAtStart, "s_GooglePlayAlertAtStart", false)
ZELVO_DATE_SETTING(LastNewsUpdated, "LastNewsUpdated")
ZELVO_INT_SETTING(MinutesInGame, "MinutesInGame", 0)
ZELVO_BOOL_SETTING(IsFirstUpdateToPreviewV2, "IsFirstUpdateToPreviewV2", false)
ZELVO_BOOL_SETTING(IsNewEmbeddedImagesUpdated_v2, "s_isNewEmbeddedImagesUpdated", false)

#undef ZELVO_INT_SETTING
#undef ZELVO_BOOL_SETTING
#undef ZELVO_DATE_SETTING

bool AppData::HideCompleted() { return W::GetBool("showCompleted", false); }

// The value is stored as given, not negated, although the key speaks of showing: true under it
// means hide. The event follows the write, so a listener that reads HideCompleted sees the new
// value; it is raised even when the value has not changed.
void AppData::HideCompleted(bool value) {
  W::SetBool("showCompleted", value);
  SystemExtends::SafeInvoke(OnChangedHide());
}

bool AppData::ImpressionSend(const std::string& imageKey) {
  return W::GetBool("impression_send_" + imageKey, false);
}

void AppData::ImpressionSendSet(const std::string& imageKey) { W::SetBool("impression_send_" + imageKey, true); }

int AppData::ImpressionCount(const std::string& imageKey) {
  // The counter has its own key beside the sent flag: image "cat" uses "impression_send_cat" for
  // the flag and "impression_send_cat_count" here.
  return W::GetInt("impression_send_" + imageKey + "_count", 0);
}

void AppData::SetImpressionCount(const std::string& imageKey, int value) {
  W::SetInt("impression_send_" + imageKey + "_count", value);
}

int AppData::GetVersionLocalizationByLocal(const std::string& locale) {
  // One version per locale, such as "localization_version.de", separate from the plain
  // "localization_version" setting.
  return W::GetInt("localization_version." + locale, 0);
}

void AppData::SetVersionLocalizationByLocal(const std::string& locale, int value) {
  W::SetInt("localization_version." + locale, value);
}

std::string AppData::LastBonusIdForRemove() { return W::GetString("LastBonusIdForRemove", ""); }
void AppData::LastBonusIdForRemove(const std::string& value) { W::SetString("LastBonusIdForRemove", value); }

}  // namespace core
