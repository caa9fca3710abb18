#pragma once
// The localisation: the live text table, the player's locale, lookups of
// texts by key with a few case formats, and the refresh of the table from
// the content server (whole, or one locale at a time), cached as
// "lockit.bin" in the downloads folder.
//
// The data source loads and fetches the table: the app sets one that asks
// the data manager while it exists. Without an available source the table
// is read from the downloaded "lockit.bin", else the shipped one, and
// nothing is fetched. Tests and tools may put a source of their own with
// SetDataSource.
//
// The device locale on the desktop is the environment's (SystemLocale):
// LC_ALL, else LC_MESSAGES, else LANG; "ru_RU.UTF-8" is the locale "ru-RU".
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/event.h"
#include "engine/task.h"
#include "shell/localize_keys.h"

namespace core {
class LockitInfo;
}

namespace shell {

using core::LockitInfo;

// What the data manager does for the localisation. The catalogue's data
// manager is reached through the app's implementation of it
// (app/catalogue_localization.h), set at start-up.
class LocalizationDataSource {
 public:
  virtual ~LocalizationDataSource() = default;
  // Whether the source can answer now; while it cannot, the local files do.
  virtual bool Available() const { return true; }
  // Whether the whole table must be fetched.
  virtual engine::Task<bool> IsNeedUpdateLocalizationAsync() = 0;
  // Whether one locale's texts must be fetched.
  virtual engine::Task<bool> IsNeedUpdateLocalizationAsync(std::string local) = 0;
  // The whole table from the server (isServer) or the local one; null when there is none.
  virtual engine::Task<std::shared_ptr<LockitInfo>> GetLockit(bool isServer) = 0;
  // Fetches one locale's texts into the table (LockitInfo::UpdateLocal); false on failure.
  virtual engine::Task<bool> UpdateLockitByLocal(std::string local, std::shared_ptr<LockitInfo> lockitInfo) = 0;
  // The server's version of the table.
  virtual int VersionLocalization() = 0;
};

class LocalizationManager : public std::enable_shared_from_this<LocalizationManager> {
 public:
  enum class Format : std::int32_t {
    None = 0,        // as stored
    FirstUpper = 1,  // first character upper case, the rest lower case
    Caps = 2,        // all upper case
    Title = 3,       // title case, for the device cultures that use it
  };

  static constexpr const char* DefaultLocale = "en-US";

  LocalizationManager();
  ~LocalizationManager();
  LocalizationManager(const LocalizationManager&) = delete;
  LocalizationManager& operator=(const LocalizationManager&) = delete;

  // Created on first use; lives as long as the current App.
  static LocalizationManager* Instance();
  static std::shared_ptr<LocalizationManager> SharedInstance();

  // Raised after an update from the server stored new texts (catching invoke).
  engine::Event<> OnUpdated;

  // Loads the local table and then refreshes it from the server; not
  // awaited: callers poll Initialized().
  void Init();
  bool Initialized() const { return m_initialized; }

  // The text of a key in the current locale (else "en-US"), trimmed of line
  // breaks at both ends; with formattedEnter, U+00B1 becomes a line feed. A
  // key without text gives the key itself. Never throws.
  std::string GetString(LocalizeKeys key, Format format = Format::None, bool formattedEnter = false);
  std::string GetString(const std::string& key, Format format = Format::None, bool formattedEnter = false);
  // A congratulation: with shuffle a new one is drawn (seeded by the whole
  // seconds since the scene loaded), else the last drawn is repeated.
  std::string GetCongratzString(bool shuffle);

  // Refreshes the current locale's texts, then "en-US"'s (not awaited).
  void UpdateFromServerByLocal();
  // Refreshes the whole table (not awaited).
  void UpdateFromServer();
  // Refreshes one locale's texts; retries every 60 s until it succeeds or a
  // newer update starts.
  engine::Task<void> UpdateFromServer(std::string locale);

  const std::string& CurrentLocale() const { return m_currentLocale; }
  // The device language's English name ("Russian").
  const std::string& CurrentLanguage() const { return m_currentLanguage; }
  static const std::vector<std::string>& SupportedLocales();
  bool IsRtl() const;
  bool IsHieroglyphLanguge() const;
  // Sets the locale directly (the window-testing tool).
  void DebugInit(const std::string& locale);

  // The live table; null until Init has loaded one.
  const std::shared_ptr<LockitInfo>& Lockit() const { return m_LockitInfo; }

  // Not owned; null goes back to the local files.
  void SetDataSource(LocalizationDataSource* source);
  // The device's raw locale ("ru_RU.UTF-8"); the environment's by default.
  void SetDeviceLocale(std::function<std::string()> provider);
  // The device's culture in ICU form ("ru_RU"), used for casing.
  std::string DeviceCulture() const;

 private:
  engine::Task<void> InitAsync();
  engine::Task<void> UpdateFromServerByLocalAsync();
  engine::Task<void> UpdateFromServerAsync();
  LocalizationDataSource& Source();
  std::string ApplyFormat(std::string text, Format format) const;

  static const std::vector<std::string> m_culturesForTitleCase;

  std::string m_currentLanguage;
  std::string m_currentLocale = DefaultLocale;
  bool m_initialized = false;
  LocalizeKeys m_congratzKey = LocalizeKeys::congratz_awesome;
  std::uint32_t m_requestCount = 0;
  std::shared_ptr<LockitInfo> m_LockitInfo;

  LocalizationDataSource* m_source = nullptr;
  std::unique_ptr<LocalizationDataSource> m_localSource;
  std::function<std::string()> m_deviceLocale;
  double m_sceneLoadedAt = 0;
  const void* m_sceneHook = nullptr;  // the scenes whose loads are followed
  engine::Subscription m_sceneLoaded;
};

}  // namespace shell
