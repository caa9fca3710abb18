/*
 * Holds the live text table and the locale, answers text lookups from them, and refreshes the
 * table in the background. InitAsync reads the device locale, loads a local table through
 * Source(), then starts a refresh of the whole table or of single locales. Both kinds of refresh
 * share m_requestCount: each takes a new number once it knows it must fetch, and a retry loop that
 * finds a newer number after a wait gives up. GetString reads the table, cleans the text and hands
 * it to ApplyFormat. The coroutines call shared_from_this, so the manager must be owned by a
 * shared_ptr.
 */
#include "shell/localization_manager.h"

#include <exception>
#include <filesystem>
#include <random>
#include <utility>

#include "core/app_data.h"
#include "core/app_paths_config.h"
#include "core/ddebug.h"
#include "core/game_config.h"
#include "core/serialization/serializer.h"
#include "core/system_extends.h"
#include "engine/scene_manager.h"
#include "engine/scheduler.h"
#include "engine/slots.h"
#include "engine/time.h"
#include "core/lockit_info.h"
#include "shell/system_locale.h"
#include "shell/unicode_case.h"

namespace shell {
namespace {

// The instance is kept in the engine's world instead of a plain static, so its life is tied to
// that world.
std::shared_ptr<LocalizationManager>& Holder() {
  struct Slot {
    std::shared_ptr<LocalizationManager> instance;
  };
  return engine::World().Get<Slot>().instance;
}

std::string LockitPath() { return core::AppPathsConfig::DownloadsPath() + core::AppPathsConfig::LockitFile; }

bool ForceLockitUpdate() {
  const core::GameConfig* config = core::GameConfig::Instance();
  return config && config->IsForceLockitUpdate;
}

// Without a data manager: the downloaded table, else the shipped one; the
// server is never asked.
class LocalFilesSource final : public LocalizationDataSource {
 public:
  engine::Task<bool> IsNeedUpdateLocalizationAsync() override { co_return false; }
  engine::Task<bool> IsNeedUpdateLocalizationAsync(std::string) override { co_return false; }
  engine::Task<std::shared_ptr<LockitInfo>> GetLockit(bool) override {
    const std::vector<std::string> paths = {
        LockitPath(), core::AppPathsConfig::StreamingAssetsPath() + core::AppPathsConfig::LockitFile};
    // The order sets the priority: the downloaded table wins, and a file that is absent or loads
    // as null passes the turn to the next path.
    for (const std::string& path : paths) {
      // With an error code the check does not throw on a file system error; such a path simply
      // counts as no file.
      std::error_code ec;
      if (!std::filesystem::is_regular_file(path, ec)) continue;
      auto table = co_await Serialization::Serializer::LoadFromFileAsync<LockitInfo>(path);
      if (table) co_return table;
    }
    co_return nullptr;
  }
  engine::Task<bool> UpdateLockitByLocal(std::string, std::shared_ptr<LockitInfo>) override { co_return false; }
  int VersionLocalization() override { return 0; }
};

bool StartsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// "\r\nHi\n" first loses two bytes at the front, then everything after the "i", leaving "Hi". A
// text made only of line breaks becomes empty, which GetString then replaces with the key.
void TrimLineBreaks(std::string& text) {
  const std::size_t first = text.find_first_not_of("\r\n");
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  text.erase(0, first);
  text.erase(text.find_last_not_of("\r\n") + 1);
}

constexpr std::string_view kLineMarker = "\xC2\xB1";  // U+00B1

}  // namespace

const std::vector<std::string> LocalizationManager::m_culturesForTitleCase = {"en", "de", "it", "es", "fr", "pt"};

LocalizationManager::LocalizationManager()
    : m_localSource(std::make_unique<LocalFilesSource>()), m_deviceLocale(&SystemLocale::EnvironmentLocale) {}

LocalizationManager::~LocalizationManager() = default;

LocalizationManager* LocalizationManager::Instance() { return SharedInstance().get(); }

std::shared_ptr<LocalizationManager> LocalizationManager::SharedInstance() {
  auto& instance = Holder();
  if (!instance) instance = std::make_shared<LocalizationManager>();
  return instance;
}

const std::vector<std::string>& LocalizationManager::SupportedLocales() {
  static const std::vector<std::string> locales = {"en", "ru", "tr", "fr", "de", "it", "jp", "ko",
                                                   "pt", "es", "zh", "vi", "pl", "ar", "th", "pt-BR",
                                                   "zh-Hant", "en-CA", "en-GB", "en-AU", "fr-CA", "es-MX"};
  return locales;
}

void LocalizationManager::SetDataSource(LocalizationDataSource* source) { m_source = source; }

// The choice is made anew on each call, so one update may start on one source and go on with the
// other if availability changes between its awaits.
LocalizationDataSource& LocalizationManager::Source() {
  if (m_source && m_source->Available()) return *m_source;
  return *m_localSource;
}

// An empty function would throw when called, so an empty provider is swapped for the environment's
// locale.
void LocalizationManager::SetDeviceLocale(std::function<std::string()> provider) {
  m_deviceLocale = provider ? std::move(provider) : std::function<std::string()>(&SystemLocale::EnvironmentLocale);
}

std::string LocalizationManager::DeviceCulture() const { return SystemLocale::CultureForm(m_deviceLocale()); }

bool LocalizationManager::IsRtl() const { return StartsWith(m_currentLocale, "ar"); }

// Both "jp" and "ja" are tested because SupportedLocales lists Japanese as "jp" while the standard
// language code is "ja". Prefixes let regional forms such as "zh-Hant" match.
bool LocalizationManager::IsHieroglyphLanguge() const {
  return StartsWith(m_currentLocale, "jp") || StartsWith(m_currentLocale, "ja") ||
         StartsWith(m_currentLocale, "zh") || StartsWith(m_currentLocale, "ko");
}

void LocalizationManager::DebugInit(const std::string& locale) { m_currentLocale = locale; }

void LocalizationManager::Init() { engine::Forget(InitAsync()); }

engine::Task<void> LocalizationManager::InitAsync() {
  // This reference keeps the manager alive across the awaits below, even if its holder lets go
  // meanwhile.
  auto self = shared_from_this();
  m_initialized = false;
  const std::string device = m_deviceLocale();
  m_currentLanguage = SystemLocale::LanguageName(device);
  m_currentLocale = SystemLocale::PlatformForm(device);
  if (m_currentLocale.empty()) m_currentLocale = DefaultLocale;
  m_sceneLoadedAt = engine::Time::timeAsDouble();
  engine::SceneManager* scenes = engine::SceneManager::Current();
  // A repeated Init with the same scene manager keeps the existing subscription; a different one
  // replaces it.
  if (scenes && scenes != m_sceneHook) {
    m_sceneHook = scenes;
    // The callback holds only a weak pointer, so being subscribed does not prolong the manager's
    // life.
    std::weak_ptr<LocalizationManager> weak = self;
    m_sceneLoaded = scenes->OnSceneLoaded().Subscribe([weak](const std::string&) {
      if (auto manager = weak.lock()) manager->m_sceneLoadedAt = engine::Time::timeAsDouble();
    });
  }

  std::shared_ptr<LockitInfo> table = co_await Source().GetLockit(false);
  m_LockitInfo = table;
  // Set even when no table was found, so callers polling Initialized() do not wait forever;
  // lookups then give the keys.
  m_initialized = true;
  if (!table) core::DDebug::LogError("LocalizationManager: no localisation table; keys are shown as they are");

  // A forced refresh fetches the whole table and so works without a local one. The per-locale
  // refresh writes into an existing table and needs it loaded first.
  if (ForceLockitUpdate()) {
    UpdateFromServer();
  } else if (m_LockitInfo) {
    if (!m_LockitInfo->GetSupportedLocal(m_currentLocale)) m_currentLocale = DefaultLocale;
    UpdateFromServerByLocal();
  }
}

void LocalizationManager::UpdateFromServerByLocal() { engine::Forget(UpdateFromServerByLocalAsync()); }

engine::Task<void> LocalizationManager::UpdateFromServerByLocalAsync() {
  auto self = shared_from_this();
  if (!m_LockitInfo) co_return;
  // The two locales are awaited one after the other on purpose: each update takes a new request
  // number, so running them together would make the later one cancel the earlier.
  if (std::optional<std::string> locale = m_LockitInfo->GetSupportedLocal(m_currentLocale))
    co_await UpdateFromServer(*locale);
  // The table and the locale are read again because they may have changed during the await. When
  // the current locale is already "en-US", the second fetch is skipped.
  if (!m_LockitInfo || m_currentLocale == DefaultLocale) co_return;
  if (std::optional<std::string> fallback = m_LockitInfo->GetSupportedLocal(DefaultLocale))
    co_await UpdateFromServer(*fallback);
}

engine::Task<void> LocalizationManager::UpdateFromServer(std::string locale) {
  auto self = shared_from_this();
  const bool need = co_await Source().IsNeedUpdateLocalizationAsync(locale);
  if (!need && !ForceLockitUpdate()) co_return;
  // The number is taken only after the check, so a call that finds nothing to fetch leaves a
  // running update undisturbed.
  const std::uint32_t number = ++m_requestCount;
  for (;;) {
    std::shared_ptr<LockitInfo> table = m_LockitInfo;
    if (!table) co_return;
    const bool updated = co_await Source().UpdateLockitByLocal(locale, table);
    // Tested after every await in the loop: a newer update, of either kind, has taken over and
    // this one must not store or announce anything.
    if (number != m_requestCount) co_return;
    if (updated) break;
    co_await engine::Seconds(60);
    if (number != m_requestCount) co_return;
  }
  // The texts and their version are stored together: the version of a
  // locale moves only once the table holding its texts is on disk, so a
  // failed write is fetched again rather than lost on the next start.
  const bool saved = co_await Serialization::Serializer::SaveToFileAsync(LockitPath(), m_LockitInfo);
  if (saved) {
    const int version = Source().VersionLocalization();
    // The stored version only rises: with 5 stored and 7 from the source it becomes 7, while with
    // 7 stored and 5 from the source it stays.
    if (core::AppData::GetVersionLocalizationByLocal(locale) < version)
      core::AppData::SetVersionLocalizationByLocal(locale, version);
  } else {
    core::DDebug::LogError("LocalizationManager: the updated table of " + locale + " could not be stored");
  }
  // Listeners are told even if the write failed, since the table in memory already has the new
  // texts. If a newer update began during the write, the announcement is left to that one.
  if (number == m_requestCount) core::SystemExtends::SafeInvoke(OnUpdated);
}

void LocalizationManager::UpdateFromServer() { engine::Forget(UpdateFromServerAsync()); }

engine::Task<void> LocalizationManager::UpdateFromServerAsync() {
  auto self = shared_from_this();
  const bool need = co_await Source().IsNeedUpdateLocalizationAsync();
  if (!need && !ForceLockitUpdate()) co_return;
  const std::uint32_t number = ++m_requestCount;
  std::shared_ptr<LockitInfo> table;
  for (;;) {
    std::shared_ptr<LockitInfo> fetched = co_await Source().GetLockit(true);
    if (number != m_requestCount) co_return;
    // Null means the fetch failed; the old table stays in use and another attempt follows after 60
    // seconds.
    if (fetched) {
      table = std::move(fetched);
      break;
    }
    co_await engine::Seconds(60);
    if (number != m_requestCount) co_return;
  }
  // The new table goes live before it is written, so lookups made during the save already use it.
  m_LockitInfo = table;
  const bool saved = co_await Serialization::Serializer::SaveToFileAsync(LockitPath(), table);
  if (saved) {
    const int version = Source().VersionLocalization();
    if (core::AppData::VersionLocalization() < version) core::AppData::VersionLocalization(version);
  } else {
    core::DDebug::LogError("LocalizationManager: the updated table could not be stored");
  }
  if (number == m_requestCount) core::SystemExtends::SafeInvoke(OnUpdated);
}

std::string LocalizationManager::GetString(LocalizeKeys key, Format format, bool formattedEnter) {
  return GetString(ToString(key), format, formattedEnter);
}

std::string LocalizationManager::GetString(const std::string& key, Format format, bool formattedEnter) {
  try {
    // Without a table the key stands in for the text and still passes through the trimming and
    // case steps below.
    std::string text = m_LockitInfo ? m_LockitInfo->Get(key, m_currentLocale) : key;
    TrimLineBreaks(text);
    if (formattedEnter) {
      // The marker is two bytes long and its replacement one, so the step of one moves just past
      // the new line feed. Trimming came earlier, so a marker at either end of the text survives
      // as a line break.
      for (std::size_t at = 0; (at = text.find(kLineMarker, at)) != std::string::npos; ++at)
        text.replace(at, kLineMarker.size(), "\n");
    }
    if (text.empty()) text = key;
    return ApplyFormat(std::move(text), format);
  } catch (const std::exception& e) {
    core::DDebug::LogError(e);
    // After an exception the key is returned untouched, without the case format.
    return key;
  }
}

std::string LocalizationManager::ApplyFormat(std::string text, Format format) const {
  switch (format) {
    case Format::FirstUpper:
      // Casing follows the device's culture, not m_currentLocale, because upper and lower case
      // pairs differ between languages: Turkish "i" becomes a dotted capital.
      return ToFirstUpper(text, DeviceCulture());
    case Format::Caps:
      return ToUpper(text, DeviceCulture());
    case Format::Title: {
      const std::string culture = DeviceCulture();
      const std::string language = SystemLocale::LanguageCode(culture);
      // Only the language part is compared, so regions do not matter. For a language outside the
      // list the text comes back as stored.
      for (const std::string& c : m_culturesForTitleCase)
        if (c == language) return ToTitleCase(text, culture);
      return text;
    }
    case Format::None:
    default:
      return text;
  }
}

std::string LocalizationManager::GetCongratzString(bool shuffle) {
  if (shuffle) {
    const double since = engine::Time::timeAsDouble() - m_sceneLoadedAt;
    // The seed is cut to whole seconds, so draws at 7.1 and 7.9 seconds after the scene loaded
    // give the same key. A negative time counts as zero.
    std::mt19937 random(static_cast<std::uint32_t>(static_cast<std::int64_t>(since > 0 ? since : 0)));
    // Both ends are included: 68 to 82, fifteen keys. Each number in that range must name a key,
    // and congratz_keep_going (83) lies outside it.
    std::uniform_int_distribution<int> draw(static_cast<int>(LocalizeKeys::congratz_awesome),
                                            static_cast<int>(LocalizeKeys::congratz_nice_work));
    m_congratzKey = static_cast<LocalizeKeys>(draw(random));
  }
  return GetString(m_congratzKey, Format::None, true);
}

}  // namespace shell
