#pragma once
// The app's persistent settings, counters and dates, one preference-store key
// each, read and written straight through PlayerPrefsWrapper (no copy in
// memory). Dates are stored as the decimal text of their binary form (UTC
// dates: ticks plus 2^62); a missing or unreadable date reads as the minimum
// date. Main thread only.

#include <string>

#include "core/date_time.h"
#include "engine/event.h"

namespace core {

class AppData {
 public:
  // The start-up step, once per app start before anything reads the settings:
  // counts the start, marks the first one, deletes obsolete keys.
  static void Init();

  // Raised (catching invoke) after every write of HideCompleted; one event per App.
  static engine::Event<>& OnChangedHide();

  static int SessionId();
  static void SessionId(int value);
  static int AllSessionsId();
  static void AllSessionsId(int value);
  static bool SoundEnabled();
  static void SoundEnabled(bool value);
  static bool MusicEnabled();
  static void MusicEnabled(bool value);
  static int PictureCompletedCount();
  static void PictureCompletedCount(int value);
  static DateTime FirstLaunch();
  static void FirstLaunch(const DateTime& value);
  static int SecondsInGame();
  static void SecondsInGame(int value);
  static bool WeekSecondsTracked();
  static void WeekSecondsTracked(bool value);
  static bool HideCompleted();
  static void HideCompleted(bool value);

  static bool ImpressionSend(const std::string& imageKey);
  // Marks the impression sent (there is no way back to false).
  static void ImpressionSendSet(const std::string& imageKey);
  static int ImpressionCount(const std::string& imageKey);
  static void SetImpressionCount(const std::string& imageKey, int value);

  static int VersionImages();
  static void VersionImages(int value);
  static int VersionLocalization();
  static void VersionLocalization(int value);
  static int GetVersionLocalizationByLocal(const std::string& locale);
  static void SetVersionLocalizationByLocal(const std::string& locale, int value);

  static int BonusHintCount();
  static void BonusHintCount(int value);
  static bool IsHintContinueShown();
  static void IsHintContinueShown(bool value);
  static bool VibroColorEnabled();
  static void VibroColorEnabled(bool value);
  static bool VibroErrorEnabled();
  static void VibroErrorEnabled(bool value);
  static bool VibroEndColorEnabled();
  static void VibroEndColorEnabled(bool value);
  static int BoostDay();
  static void BoostDay(int value);
  static DateTime LastRatingUpdated();
  static void LastRatingUpdated(const DateTime& value);
  static bool CloudImageShown();
  static void CloudImageShown(bool value);
  static bool GooglePlayGamesAlertShown();
  static void GooglePlayGamesAlertShown(bool value);
  static bool GooglePlayGamesAvailable();
  static void GooglePlayGamesAvailable(bool value);
  static DateTime LastUpdatedSettings();
  static void LastUpdatedSettings(const DateTime& value);
  static DateTime LastClearUnnessary();
  static void LastClearUnnessary(const DateTime& value);
  static bool FirstLibraryShown();
  static void FirstLibraryShown(bool value);
  static bool FirstPictureOpened();
  static void FirstPictureOpened(bool value);
  static bool FirstActionMade();
  static void FirstActionMade(bool value);
  static bool FirstLaunch2_3();
  static bool GooglePlayAlert5ImagesShown();
  static void GooglePlayAlert5ImagesShown(bool value);
  static bool GooglePlayAlertAtStart();
  static void GooglePlayAlertAtStart(bool value);
  static DateTime LastNewsUpdated();
  static void LastNewsUpdated(const DateTime& value);
  static int MinutesInGame();
  static void MinutesInGame(int value);
  static std::string LastBonusIdForRemove();
  static void LastBonusIdForRemove(const std::string& value);
  static bool IsFirstUpdateToPreviewV2();
  static void IsFirstUpdateToPreviewV2(bool value);
  static bool IsNewEmbeddedImagesUpdated_v2();
  static void IsNewEmbeddedImagesUpdated_v2(bool value);

 private:
  static void FirstLaunch2_3(bool value);
};

}  // namespace core
